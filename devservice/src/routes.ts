import { currentUser, SESSION_COOKIE, signedIn, unauthorized, type Handler } from './context.js';
import { checkAuthorizeRequest } from './desktopAuth.js';
import { bearerToken, escapeHtml, HttpError, readCookie, readJson, readText, sendHtml, sendJson, text } from './http.js';
import { libraryRoutes } from './libraryRoutes.js';
import { versionRoutes } from './versionRoutes.js';
import { passwordMatches, type UserRow } from './store.js';

export { SESSION_COOKIE };

const STORAGE_QUOTA_BYTES = 100 * 1024 * 1024;

function sessionUser(user: UserRow) {
  return {
    id: user.id,
    authUserId: user.id,
    email: user.email,
    username: user.username,
    nickname: user.nickname,
    avatarUrl: '',
    createdAt: user.created_at,
    isVerified: true,
    isAdmin: user.is_admin === 1,
    hasPassword: true,
  };
}

function browserUser({ request, store }: Parameters<Handler>[0]): UserRow | undefined {
  return store.userForSession(readCookie(request, SESSION_COOKIE));
}

function sessionCookie(token: string, maxAge: number): string {
  return `${SESSION_COOKIE}=${encodeURIComponent(token)}; Path=/; HttpOnly; SameSite=Lax; Max-Age=${maxAge}`;
}

export const routes: Array<[method: string, pattern: string, handler: Handler]> = [
  ['GET', '/api/auth/session', (context) => {
    const user = currentUser(context);
    sendJson(context.response, 200, { user: user ? sessionUser(user) : null });
  }],
  // A minimal consent page standing in for the web application's.
  ['GET', '/desktop/authorize', (context) => {
    const { clientId, codeChallenge, state } = checkAuthorizeRequest(context.query.get('client_id'), context.query.get('code_challenge'), context.query.get('state'));
    if (!browserUser(context)) return sendHtml(context.response, 401, '<p>Sign in to continue.</p>');
    const field = (name: string, value: string) => `<input type="hidden" name="${name}" value="${escapeHtml(value)}">`;
    sendHtml(
      context.response,
      200,
      `<form method="post" action="/desktop/authorize">${field('clientId', clientId)}${field('codeChallenge', codeChallenge)}${field('state', state)}<button>Allow and return to the app</button></form>`,
    );
  }],
  ['POST', '/desktop/authorize', async (context) => {
    const user = browserUser(context);
    if (!user) throw unauthorized();
    const form = new URLSearchParams(await readText(context.request));
    const { redirectUri } = context.desktop.authorize(user.id, { clientId: form.get('clientId'), codeChallenge: form.get('codeChallenge'), state: form.get('state') });
    context.response.writeHead(303, { Location: redirectUri }).end();
  }],
  ['POST', '/api/auth/desktop/authorize', async (context) => {
    const user = browserUser(context);
    if (!user) throw unauthorized();
    const body = await readJson(context.request);
    sendJson(context.response, 200, context.desktop.authorize(user.id, { clientId: body.clientId, codeChallenge: body.codeChallenge, state: body.state }));
  }],
  ['POST', '/api/auth/desktop/token', async (context) => {
    const answer = await context.desktop.exchange(await readJson(context.request));
    if (answer.error) throw answer.error;
    const user = context.store.userById(answer.userId!);
    if (!user) throw new HttpError(401, 'desktop_token_invalid', 'Desktop token is no longer valid');
    sendJson(context.response, 200, { ...answer.pair, user: sessionUser(user) });
  }],
  ['POST', '/api/auth/desktop/revoke', (context) => {
    const bearer = bearerToken(context.request);
    if (!bearer || !context.desktop.userForAccessToken(bearer)) throw unauthorized();
    context.desktop.revoke(bearer);
    sendJson(context.response, 200, { success: true });
  }],
  ['DELETE', '/api/account', async (context) => {
    const user = signedIn(context);
    const confirmation = text(await readJson(context.request), 'confirmation')?.trim();
    if (confirmation !== user.email) throw new HttpError(400, 'account_deletion_confirmation_mismatch', 'The email does not match this account');
    context.desktop.revokeUser(user.id);
    context.store.deleteUser(user.id);
    sendJson(context.response, 200, { success: true });
  }],
  ['POST', '/api/auth/login', async ({ request, response, store }) => {
    const body = await readJson(request);
    const identifier = text(body, 'username')?.trim();
    const password = text(body, 'password');
    if (!identifier || !password) throw new HttpError(400, 'missing_fields', 'Missing fields');
    const user = store.findUserByLogin(identifier);
    if (!user || !passwordMatches(password, user.password_hash)) throw new HttpError(401, 'invalid_credentials', 'Invalid credentials');
    const token = store.createSession(user.id);
    sendJson(response, 200, { user: sessionUser(user) }, { 'Set-Cookie': sessionCookie(token, 30 * 24 * 3600) });
  }],
  ['POST', '/api/auth/logout', ({ request, response, store }) => {
    const token = readCookie(request, SESSION_COOKIE);
    if (token) store.endSession(token);
    sendJson(response, 200, { success: true }, { 'Set-Cookie': sessionCookie('', 0) });
  }],
  ...libraryRoutes(),
  ...versionRoutes(),
  ['GET', '/api/editor/tabs', (context) => {
    sendJson(context.response, 200, context.store.getEditorTabs(signedIn(context).id));
  }],
  ['PUT', '/api/editor/tabs', async (context) => {
    const user = signedIn(context);
    const body = await readJson(context.request);
    const tabs = Array.isArray(body.tabs) && body.tabs.every((tab) => typeof tab === 'string') ? (body.tabs as string[]) : null;
    if (!tabs) throw new HttpError(400, 'bad_request', 'tabs must be a list of document ids');
    const activeDocId = typeof body.activeDocId === 'string' && tabs.includes(body.activeDocId) ? body.activeDocId : null;
    context.store.putEditorTabs(user.id, { tabs, activeDocId });
    sendJson(context.response, 200, { tabs, activeDocId });
  }],
  ['GET', '/api/storage/usage', (context) => {
    const documentBytes = context.store.documentBytes(signedIn(context).id);
    sendJson(context.response, 200, { usedBytes: documentBytes, quotaBytes: STORAGE_QUOTA_BYTES, documentBytes, imageBytes: 0, configBytes: 0 });
  }],
];

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    throw new HttpError(400, 'bad_request', 'Malformed path');
  }
}

/** Finds the handler of a request; path parameters are single, decoded segments. */
export function matchRoute(method: string, pathname: string): { handler: Handler; params: Record<string, string> } | null {
  const segments = pathname.split('/');
  for (const [routeMethod, pattern, handler] of routes) {
    if (routeMethod !== method) continue;
    const parts = pattern.split('/');
    if (parts.length !== segments.length) continue;
    const params: Record<string, string> = {};
    const matched = parts.every((part, index) => {
      if (part.startsWith(':')) {
        params[part.slice(1)] = decodeSegment(segments[index]);
        return segments[index] !== '';
      }
      return part === segments[index];
    });
    if (matched) return { handler, params };
  }
  return null;
}
