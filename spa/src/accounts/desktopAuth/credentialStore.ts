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

/** How long a read session serves requests that only need its access token. */
export const SESSION_REUSE_MS = 1000;
/** Bumped by every write, so that a read that started before it is not kept. */
let writes = 0;
let lastRead: { session: StoredSession | null; at: number; writes: number } | null = null;

/**
 * The stored session. Reads asked for while one is on its way share it: the
 * shell answers commands in order, so none of them can miss a write that had
 * finished when it asked. Callers must not change the answer.
 */
export function getStoredDesktopSession(): Promise<StoredSession | null> {
  if (!readInFlight) {
    const started = writes;
    readInFlight = invokeCredentialStore<StoredSession | null>('desktop_session_get')
      .then((session) => {
        if (started === writes) lastRead = { session, at: Date.now(), writes };
        return session;
      })
      .finally(() => {
        readInFlight = null;
      });
  }
  return readInFlight;
}

/**
 * The session as read within the last second, when no write went through this
 * page since; otherwise read afresh. For requests that only send its access
 * token: a token that another copy replaced meanwhile meets a 401, whose
 * refresh reads the store again.
 */
export function getRecentDesktopSession(): Promise<StoredSession | null> {
  const now = Date.now();
  if (lastRead && lastRead.writes === writes && now - lastRead.at >= 0 && now - lastRead.at < SESSION_REUSE_MS) {
    return Promise.resolve(lastRead.session);
  }
  return getStoredDesktopSession();
}

/** Drops the reusable read: the store was written from outside this page (tests set it directly). */
export function forgetRecentDesktopSession(): void {
  writes++;
  lastRead = null;
}

/** Runs a write of the stored session; no read from before it, or from while it ran, is reused. */
async function writeSession<T>(write: () => Promise<T>): Promise<T> {
  forgetRecentDesktopSession();
  try {
    return await write();
  } finally {
    forgetRecentDesktopSession();
  }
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
  await writeSession(() => invokeCredentialStore('desktop_session_update_user', { accountId: user.authUserId, userJson: JSON.stringify(user) }));
}

export async function clearDesktopSession(): Promise<void> {
  await writeSession(() => invokeCredentialStore('desktop_session_clear'));
}

export async function storeDesktopSession(answer: unknown): Promise<StoredSession> {
  const session = parseDesktopTokenResponse(answer);
  await writeSession(() => invokeCredentialStore('desktop_session_store', { session }));
  return session;
}

/**
 * Writes `next` (null drops the session) only if the stored session is still
 * `base`; otherwise answers what is stored. `session` is always passed: an
 * omitted one also means "delete on match" to the shell.
 */
export function replaceDesktopSession(base: StoredSession, next: StoredSession | null): Promise<StoredSession | null> {
  return writeSession(() =>
    invokeCredentialStore<StoredSession | null>('desktop_session_replace', {
      expectedRefreshToken: base.refreshToken,
      expectedRequestId: base.refreshRequestId ?? null,
      session: next,
    }),
  );
}

export function prepareDesktopRefresh(accessToken: string, requestId: string): Promise<StoredSession | null> {
  return writeSession(() => invokeCredentialStore<StoredSession | null>('desktop_session_prepare_refresh', { accessToken, requestId }));
}
