import { getDesktopClientId } from '../../frame/config';
import { getStoredDesktopSession, prepareDesktopRefresh, replaceDesktopSession } from './credentialStore';
import { DesktopAccountMismatchError } from './errors';
import { desktopNativeFetch } from './nativeFetch';
import { newRefreshRequestId } from './randomText';
import { parseDesktopTokenResponse, type StoredSession } from './tokens';

export const DESKTOP_TOKEN_PATH = '/api/auth/desktop/token';

let running: Promise<StoredSession | null> | null = null;

/**
 * Renews the stored session's tokens, once per page at a time: calls made
 * while one runs share its result. Across windows and copies the mark set by
 * the shell makes every refresher send the same request id, and only the
 * first result is written.
 */
export function refreshDesktopSession(usedAccessToken?: string | null): Promise<StoredSession | null> {
  if (!running) {
    running = runRefresh(usedAccessToken).finally(() => {
      running = null;
    });
  }
  return running;
}

async function readErrorCode(response: Response): Promise<string | undefined> {
  try {
    const body: unknown = await response.json();
    const code = (body as { code?: unknown } | null)?.code;
    return typeof code === 'string' ? code : undefined;
  } catch {
    return undefined;
  }
}

async function runRefresh(usedAccessToken?: string | null): Promise<StoredSession | null> {
  const stored = await getStoredDesktopSession();
  if (!stored) return null;
  // Another refresh has already replaced the token the caller used.
  if (usedAccessToken && usedAccessToken !== stored.accessToken) return stored;

  const marked = await prepareDesktopRefresh(stored.accessToken, newRefreshRequestId());
  if (!marked || marked.accessToken !== stored.accessToken) return marked;

  const response = await desktopNativeFetch(DESKTOP_TOKEN_PATH, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      grantType: 'refresh_token',
      clientId: getDesktopClientId(),
      refreshToken: marked.refreshToken,
      refreshRequestId: marked.refreshRequestId,
    }),
  });
  if (!response.ok) {
    if (response.status === 401 && (await readErrorCode(response)) === 'desktop_token_invalid') {
      return replaceDesktopSession(marked, null);
    }
    // The mark stays, so the next attempt repeats this very request.
    throw new Error(`Desktop refresh failed (${response.status})`);
  }
  const next = parseDesktopTokenResponse(await response.json());
  if (next.accountId !== marked.accountId) throw new DesktopAccountMismatchError();
  return replaceDesktopSession(marked, next);
}
