import type { SessionUser } from '../../frame/api/operations/auth';
import { invoke } from '../../frame/desktop/bridge';
import { DesktopCredentialStoreError } from './errors';
import { parseDesktopTokenResponse, type StoredSession } from './tokens';

// The page's side of the shell's session commands. Whatever a command's
// failure says, the page treats it alike: the credential store is unavailable.

export async function invokeCredentialStore<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (failure) {
    throw new DesktopCredentialStoreError({ cause: failure });
  }
}

let readInFlight: Promise<StoredSession | null> | null = null;

/**
 * The stored session. Reads asked for while one is on its way share it: the
 * shell answers commands in order, so none of them can miss a write that had
 * finished when it asked. Callers must not change the answer.
 */
export function getStoredDesktopSession(): Promise<StoredSession | null> {
  readInFlight ??= invokeCredentialStore<StoredSession | null>('desktop_session_get').finally(() => {
    readInFlight = null;
  });
  return readInFlight;
}

export async function getCachedDesktopUser(): Promise<SessionUser | null> {
  const session = await getStoredDesktopSession();
  if (!session) return null;
  try {
    return JSON.parse(session.userJson) as SessionUser;
  } catch (failure) {
    throw new DesktopCredentialStoreError({ cause: failure });
  }
}

export async function updateCachedDesktopUser(user: SessionUser): Promise<void> {
  await invokeCredentialStore('desktop_session_update_user', { accountId: user.authUserId, userJson: JSON.stringify(user) });
}

export async function clearDesktopSession(): Promise<void> {
  await invokeCredentialStore('desktop_session_clear');
}

export async function storeDesktopSession(answer: unknown): Promise<StoredSession> {
  const session = parseDesktopTokenResponse(answer);
  await invokeCredentialStore('desktop_session_store', { session });
  return session;
}

/**
 * Writes `next` (null drops the session) only if the stored session is still
 * `base`; otherwise answers what is stored. `session` is always passed: an
 * omitted one also means "delete on match" to the shell.
 */
export function replaceDesktopSession(base: StoredSession, next: StoredSession | null): Promise<StoredSession | null> {
  return invokeCredentialStore<StoredSession | null>('desktop_session_replace', {
    expectedRefreshToken: base.refreshToken,
    expectedRequestId: base.refreshRequestId ?? null,
    session: next,
  });
}

export function prepareDesktopRefresh(accessToken: string, requestId: string): Promise<StoredSession | null> {
  return invokeCredentialStore<StoredSession | null>('desktop_session_prepare_refresh', { accessToken, requestId });
}
