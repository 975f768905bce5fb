// The sealed snapshot: the archive encrypted with AES-256-GCM under a key
// derived from the user's migration password (PBKDF2-SHA-256), in a compact
// JSON envelope. External agents open the same envelope with the derived key
// the page hands them, so the format is a contract outside the page.

import { buildConfigSnapshotArchive, readConfigSnapshotArchive } from './snapshotArchive';
import { normalizeConfigFiles, type ConfigFile } from './configPaths';

export const CONFIG_ENVELOPE_VERSION = 1;
export const CONFIG_KDF_ITERATIONS = 310_000;
export const CONFIG_PASSWORD_MIN_LENGTH = 8;
const KDF = 'PBKDF2-SHA-256';
const MIN_ITERATIONS = 100_000;
const MAX_ITERATIONS = 2_000_000;
const SALT_BYTES = 16;
const IV_BYTES = 12;
/** Base64 text is built in slices so large archives stay within argument limits. */
const BASE64_CHUNK = 32_768;

export interface ConfigSnapshotEnvelope {
  version: number;
  kdf: string;
  iterations: number;
  salt: string;
  iv: string;
  ciphertext: string;
}

export interface EncryptedConfigSnapshot {
  envelope: string;
  fileCount: number;
  /** UTF-8 length of the envelope text. */
  bytes: number;
}

export interface DecryptedConfigSnapshot {
  files: ConfigFile[];
  /** The derived key's raw bytes in Base64: opens this envelope only. */
  decryptionKey: string;
}

// Newer engines (WebKit among them) convert without an intermediate string.
interface Base64Codec {
  toBase64?: (this: Uint8Array) => string;
}
interface Base64Constructor {
  fromBase64?: (text: string) => Uint8Array<ArrayBuffer>;
}

export function bytesToBase64(bytes: Uint8Array): string {
  const native = (Uint8Array.prototype as Base64Codec).toBase64;
  if (native) return native.call(bytes);
  let binary = '';
  for (let offset = 0; offset < bytes.length; offset += BASE64_CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + BASE64_CHUNK));
  }
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const native = (Uint8Array as Base64Constructor).fromBase64;
  if (native) return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function deriveSnapshotKey(
  password: string,
  salt: Uint8Array<ArrayBuffer>,
  iterations: number,
  exportable: boolean,
): Promise<CryptoKey> {
  if (password.length < CONFIG_PASSWORD_MIN_LENGTH) throw new Error('config_password_too_short');
  const material = await crypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveKey']);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations },
    material,
    { name: 'AES-GCM', length: 256 },
    exportable,
    ['encrypt', 'decrypt'],
  );
}

export async function encryptConfigSnapshot(files: readonly ConfigFile[], password: string): Promise<EncryptedConfigSnapshot> {
  const validated = normalizeConfigFiles(files);
  const archive = buildConfigSnapshotArchive(validated);
  const salt = crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const key = await deriveSnapshotKey(password, salt, CONFIG_KDF_ITERATIONS, false);
  const ciphertext = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, archive as Uint8Array<ArrayBuffer>));
  const envelope: ConfigSnapshotEnvelope = {
    version: CONFIG_ENVELOPE_VERSION,
    kdf: KDF,
    iterations: CONFIG_KDF_ITERATIONS,
    salt: bytesToBase64(salt),
    iv: bytesToBase64(iv),
    ciphertext: bytesToBase64(ciphertext),
  };
  const text = JSON.stringify(envelope);
  // Base64 and the fixed members are ASCII: one byte per character.
  return { envelope: text, fileCount: validated.length, bytes: text.length };
}

function parseEnvelope(text: string): ConfigSnapshotEnvelope {
  let envelope: unknown;
  try {
    envelope = JSON.parse(text);
  } catch {
    throw new Error('config_snapshot_invalid');
  }
  const candidate = envelope as Partial<ConfigSnapshotEnvelope> | null;
  const iterations = candidate?.iterations;
  if (
    typeof candidate !== 'object' ||
    candidate === null ||
    candidate.version !== CONFIG_ENVELOPE_VERSION ||
    candidate.kdf !== KDF ||
    typeof iterations !== 'number' ||
    !Number.isInteger(iterations) ||
    iterations < MIN_ITERATIONS ||
    iterations > MAX_ITERATIONS
  ) {
    throw new Error('config_snapshot_invalid');
  }
  return candidate as ConfigSnapshotEnvelope;
}

export async function decryptConfigSnapshot(text: string, password: string): Promise<DecryptedConfigSnapshot> {
  const envelope = parseEnvelope(text);
  let archive: Uint8Array;
  let decryptionKey: string;
  try {
    const key = await deriveSnapshotKey(password, base64ToBytes(envelope.salt), envelope.iterations, true);
    archive = new Uint8Array(
      await crypto.subtle.decrypt({ name: 'AES-GCM', iv: base64ToBytes(envelope.iv) }, key, base64ToBytes(envelope.ciphertext)),
    );
    decryptionKey = bytesToBase64(new Uint8Array(await crypto.subtle.exportKey('raw', key)));
  } catch {
    throw new Error('config_password_incorrect');
  }
  let entries: ConfigFile[];
  try {
    entries = readConfigSnapshotArchive(archive);
  } catch (error) {
    if (error instanceof Error && error.message === 'config_snapshot_invalid') throw error;
    throw new Error('config_snapshot_invalid');
  }
  // The unpacked entries are fresh arrays; they need no second copy.
  return { files: normalizeConfigFiles(entries), decryptionKey };
}
