import { createHash, randomBytes } from 'node:crypto';
import { HttpError } from './http.js';
import { ACCESS_TOKEN_PREFIX, REFRESH_TOKEN_PREFIX } from './tokenPrefixes.js';

// The desktop application's sign-in: one-time authorization codes bound to a
// PKCE challenge, access tokens, and refresh tokens that rotate. A refresh is
// identified by (refresh token, request id): repeating it answers the same new
// pair, so several copies of the application refreshing at once all end with
// the tokens that were stored first. Tests reach the controls at the bottom.

export const DESKTOP_CLIENT_IDS = new Set(['vantrel-desktop', 'vantrel-desktop-local']);
const CODE_LIFETIME_MS = 10 * 60 * 1000;
const CHALLENGE = /^[A-Za-z0-9_-]{43,128}$/;

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
}

export interface TokenRequest {
  grantType: string;
  refreshToken?: string;
  refreshRequestId?: string;
  code?: string;
  codeVerifier?: string;
  /** What was answered: the status and, on success, the pair. */
  status?: number;
  answered?: TokenPair;
}

interface Grant {
  userId: string;
  revoked: boolean;
}

interface RefreshState {
  grant: Grant;
  /** Set once the token has been exchanged: the request id and the pair it gave. */
  rotated?: { requestId: string; pair: TokenPair };
}

interface AccessState {
  grant: Grant;
  expired: boolean;
}

const invalidToken = () => new HttpError(401, 'desktop_token_invalid', 'Desktop token is no longer valid');
const badRequest = (message: string) => new HttpError(400, 'invalid_request', message);
const token = (prefix: string) => prefix + randomBytes(32).toString('base64url');

function challengeOf(verifier: string): string {
  return createHash('sha256').update(verifier, 'utf8').digest('base64url');
}

export function checkAuthorizeRequest(clientId: unknown, codeChallenge: unknown, state: unknown): { clientId: string; codeChallenge: string; state: string } {
  const client = typeof clientId === 'string' ? clientId.trim() : '';
  const challenge = typeof codeChallenge === 'string' ? codeChallenge.trim() : '';
  const stateText = typeof state === 'string' ? state.trim() : '';
  if (!DESKTOP_CLIENT_IDS.has(client) || !CHALLENGE.test(challenge) || stateText.length < 1 || stateText.length > 512) {
    throw badRequest('Invalid desktop authorization request');
  }
  return { clientId: client, codeChallenge: challenge, state: stateText };
}

export class DesktopAuthority {
  private codes = new Map<string, { userId: string; clientId: string; challenge: string; createdAt: number }>();
  private access = new Map<string, AccessState>();
  private refresh = new Map<string, RefreshState>();
  private held: Promise<void> | null = null;
  private failuresToAnswer = 0;
  readonly tokenRequests: TokenRequest[] = [];

  /** The consent: a one-time code for the signed-in user, sent back to the app's deep link. */
  authorize(userId: string, request: { clientId: unknown; codeChallenge: unknown; state: unknown }): { redirectUri: string } {
    const { clientId, codeChallenge, state } = checkAuthorizeRequest(request.clientId, request.codeChallenge, request.state);
    const code = randomBytes(24).toString('base64url');
    this.codes.set(code, { userId, clientId, challenge: codeChallenge, createdAt: Date.now() });
    return { redirectUri: `vantrel://auth?${new URLSearchParams({ code, state }).toString()}` };
  }

  /** The token endpoint: answers the status and body to send. */
  async exchange(body: Record<string, unknown>): Promise<{ status: number; pair?: TokenPair; userId?: string; error?: HttpError }> {
    const text = (key: string) => (typeof body[key] === 'string' ? (body[key] as string) : undefined);
    const record: TokenRequest = {
      grantType: text('grantType') ?? '',
      refreshToken: text('refreshToken'),
      refreshRequestId: text('refreshRequestId'),
      code: text('code'),
      codeVerifier: text('codeVerifier'),
    };
    this.tokenRequests.push(record);
    if (this.held) await this.held;
    let outcome: { pair: TokenPair; userId: string } | HttpError;
    try {
      if (!DESKTOP_CLIENT_IDS.has(text('clientId') ?? '')) throw badRequest('Unknown desktop client');
      if (record.grantType === 'authorization_code') outcome = this.redeemCode(record.code, record.codeVerifier);
      else if (record.grantType === 'refresh_token') outcome = this.rotate(record.refreshToken, record.refreshRequestId);
      else throw badRequest('Unsupported grant type');
    } catch (failure) {
      if (!(failure instanceof HttpError)) throw failure;
      outcome = failure;
    }
    if (outcome instanceof HttpError) {
      record.status = outcome.status;
      return { status: outcome.status, error: outcome };
    }
    // A failure after the work was done: the client must be able to repeat.
    if (this.failuresToAnswer > 0) {
      this.failuresToAnswer -= 1;
      record.status = 500;
      return { status: 500, error: new HttpError(500, 'server_error', 'Internal error') };
    }
    record.status = 200;
    record.answered = outcome.pair;
    return { status: 200, ...outcome };
  }

  private issue(grant: Grant): TokenPair {
    const pair = { accessToken: token(ACCESS_TOKEN_PREFIX), refreshToken: token(REFRESH_TOKEN_PREFIX) };
    this.access.set(pair.accessToken, { grant, expired: false });
    this.refresh.set(pair.refreshToken, { grant });
    return pair;
  }

  private redeemCode(code: string | undefined, verifier: string | undefined): { pair: TokenPair; userId: string } {
    const entry = code ? this.codes.get(code) : undefined;
    if (!code || !entry || !verifier) throw new HttpError(400, 'desktop_code_invalid', 'Authorization code is invalid');
    // Single use, whether or not the verifier matches.
    this.codes.delete(code);
    if (Date.now() - entry.createdAt > CODE_LIFETIME_MS || challengeOf(verifier) !== entry.challenge) {
      throw new HttpError(400, 'desktop_code_invalid', 'Authorization code is invalid');
    }
    return { pair: this.issue({ userId: entry.userId, revoked: false }), userId: entry.userId };
  }

  private rotate(refreshToken: string | undefined, requestId: string | undefined): { pair: TokenPair; userId: string } {
    if (!refreshToken || !requestId) throw badRequest('refreshToken and refreshRequestId are required');
    const state = this.refresh.get(refreshToken);
    if (!state || state.grant.revoked) throw invalidToken();
    if (state.rotated) {
      if (state.rotated.requestId !== requestId) throw invalidToken();
      return { pair: state.rotated.pair, userId: state.grant.userId };
    }
    const pair = this.issue(state.grant);
    state.rotated = { requestId, pair };
    return { pair, userId: state.grant.userId };
  }

  /** The user of a live access token, or undefined. */
  userForAccessToken(accessToken: string): string | undefined {
    const state = this.access.get(accessToken);
    if (!state || state.expired || state.grant.revoked) return undefined;
    return state.grant.userId;
  }

  /** Sign-out: every token of the access token's grant stops working. */
  revoke(accessToken: string): void {
    const state = this.access.get(accessToken);
    if (state) state.grant.revoked = true;
  }

  revokeUser(userId: string): void {
    for (const state of this.access.values()) if (state.grant.userId === userId) state.grant.revoked = true;
  }

  // ---- test controls ----

  /** Every access token issued so far answers 401 from now on. */
  expireAccessTokens(): void {
    for (const state of this.access.values()) state.expired = true;
  }

  /** Token answers wait until the returned function is called. */
  holdTokenAnswers(): () => void {
    let release!: () => void;
    this.held = new Promise((resolve) => (release = resolve));
    return () => {
      this.held = null;
      release();
    };
  }

  /** The next `count` token requests do their work but are answered 500. */
  failNextTokenAnswers(count = 1): void {
    this.failuresToAnswer = count;
  }
}
