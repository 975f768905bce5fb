import { invoke } from '../../frame/desktop';
import { DESKTOP_LOCAL_ACCOUNT_ID, isDesktopLocalModeSelected, isDesktopLocalModeUnlocked } from '../localMode/localMode';
import { codedError } from './errors';

export { DESKTOP_LOCAL_ACCOUNT_ID };

const LOCAL_IMPORT_PREFIX = 'local-import:';
const MAX_LOCAL_IMPORT_ID_BYTES = 128;

interface StoredSessionAccount {
  accountId?: unknown;
}

export type SessionAccountReader = () => Promise<string | null>;

async function readStoredSessionAccount(): Promise<string | null> {
  const session = await invoke<StoredSessionAccount | null>('desktop_session_get');
  return typeof session?.accountId === 'string' && session.accountId !== '' ? session.accountId : null;
}

let sessionAccountReader: SessionAccountReader = readStoredSessionAccount;

/** Tests and benchmarks answer the signed-in account without a shell. */
export function setSessionAccountReader(reader: SessionAccountReader): void {
  sessionAccountReader = reader;
}

export function isLocalModeAccount(accountId: string): boolean {
  return accountId === DESKTOP_LOCAL_ACCOUNT_ID;
}

export function isLocalImportAccountId(accountId: string): boolean {
  const bytes = new TextEncoder().encode(accountId).length;
  return accountId.startsWith(LOCAL_IMPORT_PREFIX) && bytes > LOCAL_IMPORT_PREFIX.length && bytes <= MAX_LOCAL_IMPORT_ID_BYTES;
}

/** Whose rows an operation touches; an importer passes the account it started with as `owner`. */
export async function resolveOfflineAccount(owner?: string | null): Promise<string> {
  let account: string;
  if (isDesktopLocalModeUnlocked()) account = DESKTOP_LOCAL_ACCOUNT_ID;
  else if (isDesktopLocalModeSelected()) throw codedError('local_mode_locked');
  else {
    const sessionAccount = await sessionAccountReader();
    if (!sessionAccount) throw new Error('Desktop session is unavailable');
    account = sessionAccount;
  }
  if (owner != null && owner !== account) throw codedError('import_account_changed');
  return account;
}
