import prefixes from '../../../../config/desktop-token-prefixes.json';
import type { SessionUser } from '../../frame/api/operations/auth';

// The shell keeps this record in the system credential store; the page only
// ever holds it in memory for the length of a request.
export interface StoredSession {
  accessToken: string;
  refreshToken: string;
  accountId: string;
  userJson: string;
  refreshRequestId?: string | null;
}

export const DESKTOP_ACCESS_TOKEN_PREFIX: string = prefixes.accessTokenPrefix;
export const DESKTOP_REFRESH_TOKEN_PREFIX: string = prefixes.refreshTokenPrefix;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Checks a token answer of the service and turns it into the record to store (never marked). */
export function parseDesktopTokenResponse(answer: unknown): StoredSession {
  const invalid = () => new Error('desktop_token_response_invalid');
  if (!isRecord(answer)) throw invalid();
  const { accessToken, refreshToken, user } = answer;
  if (typeof accessToken !== 'string' || !accessToken.startsWith(DESKTOP_ACCESS_TOKEN_PREFIX)) throw invalid();
  if (typeof refreshToken !== 'string' || !refreshToken.startsWith(DESKTOP_REFRESH_TOKEN_PREFIX)) throw invalid();
  if (!isRecord(user) || typeof user.authUserId !== 'string' || user.authUserId === '') throw invalid();
  return { accessToken, refreshToken, accountId: user.authUserId, userJson: JSON.stringify(user as unknown as SessionUser) };
}
