import { openOfflineDatabase } from '../offline/database';
import { codedError, errorCode } from '../offline/errors';
import type { SqlDatabase } from '../offline/sql';
import { base64ToBytes, bytesToBase64 } from './base64';
import {
  constantTimeEqual,
  deriveLocalModeKeys,
  LOCAL_MODE_ITERATIONS,
  openText,
  sealText,
} from './envelope';

export const DESKTOP_LOCAL_ACCOUNT_ID = 'local:v1';
export const DESKTOP_LOCAL_MODE_SELECTED_KEY = 'vantrel:desktop-local-mode-selected';
const MIN_PASSWORD_LENGTH = 8;
const SALT_BYTES = 16;

export interface LocalModeConfig {
  salt_base64: string;
  verifier_base64: string;
  iterations: number;
  created_at: string;
}

// The key lives in page memory only; a reload forgets it and the library is locked again.
let heldKey: CryptoKey | null = null;
// The configuration read as the page starts, kept for the first status asked for, with
// whether it found one once it has answered.
let startupConfigRead: { read: Promise<LocalModeConfig | null>; configured: boolean | null } | null = null;
// A library's configuration is written once and never changed: the one read for the
// sign-in screen's status serves the unlock, whose key derivation then starts at once.
const readConfigs = new WeakMap<SqlDatabase, LocalModeConfig>();

export function isDesktopLocalModeSelected(): boolean {
  try {
    return globalThis.localStorage?.getItem(DESKTOP_LOCAL_MODE_SELECTED_KEY) === '1';
  } catch {
    return false;
  }
}

export function isDesktopLocalModeUnlocked(): boolean {
  return isDesktopLocalModeSelected() && heldKey !== null;
}

export async function readLocalModeConfig(): Promise<LocalModeConfig | null> {
  const db = await openOfflineDatabase();
  const rows = await db.select<LocalModeConfig>(
    'SELECT salt_base64, verifier_base64, iterations, created_at FROM local_mode_config WHERE id = 1',
  );
  const config = rows[0] ?? null;
  if (config) readConfigs.set(db, config);
  return config;
}

/** The configuration as last read from the page's database, or read now: once written, it never changes. */
async function configuredLocalMode(): Promise<LocalModeConfig | null> {
  return readConfigs.get(await openOfflineDatabase()) ?? readLocalModeConfig();
}

/**
 * Reads the library's configuration as the page starts, so the sign-in screen's
 * card has its status as it mounts rather than asking then. The first status
 * asked for takes this read, failure included; later ones read afresh.
 */
export function readLocalModeConfigAtStartup(): void {
  const startupRead = { read: readLocalModeConfig(), configured: null as boolean | null };
  startupConfigRead = startupRead;
  // Its failure is reported to the status that takes it.
  startupRead.read.then((config) => void (startupRead.configured = config !== null), () => undefined);
}

/**
 * Whether the read made at start-up found a configuration, once it has answered and while no
 * status has taken it; null otherwise. The card draws its form ready from its first render
 * rather than drawing it disabled and again once its status comes back.
 */
export function startupLocalModeConfigured(): boolean | null {
  return startupConfigRead?.configured ?? null;
}

export async function desktopLocalModeStatus(): Promise<{ configured: boolean; selected: boolean; unlocked: boolean }> {
  const configRead = startupConfigRead?.read ?? readLocalModeConfig();
  startupConfigRead = null;
  return {
    configured: (await configRead) !== null,
    selected: isDesktopLocalModeSelected(),
    unlocked: isDesktopLocalModeUnlocked(),
  };
}

function selectLocalMode(key: CryptoKey): void {
  heldKey = key;
  globalThis.localStorage.setItem(DESKTOP_LOCAL_MODE_SELECTED_KEY, '1');
}

export async function configureDesktopLocalMode(password: string): Promise<void> {
  if (password.length < MIN_PASSWORD_LENGTH) throw codedError('local_mode_password_too_short');
  if (await readLocalModeConfig()) throw codedError('local_mode_already_configured');
  startupConfigRead = null;
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const { key, verifier } = await deriveLocalModeKeys(password, salt, LOCAL_MODE_ITERATIONS);
  const db = await openOfflineDatabase();
  try {
    // A plain insert: the single-row constraint refuses a set-up that raced this one.
    await db.execute(
      'INSERT INTO local_mode_config (id, salt_base64, verifier_base64, iterations, created_at) VALUES (1, $1, $2, $3, $4)',
      [bytesToBase64(salt), bytesToBase64(verifier), LOCAL_MODE_ITERATIONS, new Date().toISOString()],
    );
  } catch (failure) {
    if (await readLocalModeConfig()) throw codedError('local_mode_already_configured');
    throw failure;
  }
  selectLocalMode(key);
}

export async function verifyLocalModePassword(password: string): Promise<CryptoKey> {
  const config = await configuredLocalMode();
  if (!config) throw codedError('local_mode_not_configured');
  const { key, verifier } = await deriveLocalModeKeys(
    password,
    base64ToBytes(config.salt_base64),
    Number(config.iterations),
  );
  if (!constantTimeEqual(verifier, base64ToBytes(config.verifier_base64))) {
    throw codedError('local_mode_password_invalid');
  }
  return key;
}

export const verifyDesktopLocalModePassword = verifyLocalModePassword;

export async function unlockDesktopLocalMode(password: string): Promise<void> {
  selectLocalMode(await verifyLocalModePassword(password));
}

export function lockDesktopLocalMode(): void {
  heldKey = null;
}

/** Chooses local mode without its key, as after signing out into it: the next screen asks for the password. */
export function selectLockedDesktopLocalMode(): void {
  heldKey = null;
  globalThis.localStorage.setItem(DESKTOP_LOCAL_MODE_SELECTED_KEY, '1');
}

export function leaveDesktopLocalMode(): void {
  heldKey = null;
  globalThis.localStorage.removeItem(DESKTOP_LOCAL_MODE_SELECTED_KEY);
}

export function localModeKeyFor(key?: CryptoKey | null): CryptoKey {
  const chosen = key ?? heldKey;
  if (!chosen) throw codedError('local_mode_locked');
  return chosen;
}

export async function encryptDesktopLocalValue(text: string, key?: CryptoKey | null): Promise<string> {
  return sealText(text, localModeKeyFor(key));
}

export async function decryptDesktopLocalValue(value: string, key?: CryptoKey | null): Promise<string> {
  return openText(value, localModeKeyFor(key));
}

export function isLocalModeNetworkDisabled(value: unknown): boolean {
  return errorCode(value) === 'local_mode_network_disabled';
}
