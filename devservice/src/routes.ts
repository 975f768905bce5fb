import type { IncomingMessage, ServerResponse } from 'node:http';
import { checkAuthorizeRequest, type DesktopAuthority } from './desktopAuth.js';
import { bearerToken, escapeHtml, HttpError, readCookie, readJson, readText, sendHtml, sendJson, text } from './http.js';
import { fetchOutsideImage, imageKey, imageTypeOf, readImageBody } from './images.js';
import { coverPng, parseRatio } from './covers.js';
import { passwordMatches, type DocumentRow, type FolderRow, type Store, type UserRow, type VersionRow } from './store.js';

export const SESSION_COOKIE = 'vantrel_session';
const STORAGE_QUOTA_BYTES = 100 * 1024 * 1024;

interface Context {
  request: IncomingMessage;
  response: ServerResponse;
  params: Record<string, string>;
  query: URLSearchParams;
  store: Store;
  desktop: DesktopAuthority;
}

type Handler = (context: Context) => Promise<void> | void;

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

function documentJson(row: DocumentRow) {
  return {
    docId: row.doc_id,
    title: row.title,
    content: row.content,
    theme: row.theme,
    coverMode: row.cover_mode,
    coverRatio: row.cover_ratio,
    coverImageSource: row.cover_image_source,
    coverPrompt: row.cover_prompt,
    folderId: row.folder_id,
    revision: row.revision,
    createdAt: row.created_at,
    updatedAt: row.updated_at,
    share: null,
  };
}

function summaryJson(row: DocumentRow) {
  return { docId: row.doc_id, title: row.title, folderId: row.folder_id, sortOrder: row.sort_order, revision: row.revision, createdAt: row.created_at, updatedAt: row.updated_at };
}

function folderJson(row: FolderRow) {
  return { folderId: row.folder_id, name: row.name, parentFolderId: row.parent_folder_id, organizerKind: row.organizer_kind };
}

function versionJson(row: VersionRow, withContent: boolean) {
  return {
    revision: row.revision,
    title: row.title,
    createdAt: row.created_at,
    source: row.source,
    safetySnapshot: false,
    ...(withContent ? { content: row.content } : {}),
  };
}

/** The version named by the path of a document the user owns. */
function ownVersion(context: Context): { row: DocumentRow; version: VersionRow } {
  const row = ownDocument(context);
  const revision = Number(context.params.revision);
  if (!/^[1-9][0-9]*$/.test(context.params.revision) || !Number.isSafeInteger(revision)) {
    throw new HttpError(400, 'bad_request', 'The revision must be a positive integer');
  }
  const version = context.store.getVersion(row.doc_id, revision);
  if (!version) throw new HttpError(404, 'version_not_found', 'Version not found');
  return { row, version };
}

const unauthorized = () => new HttpError(401, 'unauthorized', 'Unauthorized');

/** The signed-in user: by the desktop's bearer token when one is sent, else by the browser's cookie. */
function currentUser({ request, store, desktop }: Context): UserRow | undefined {
  const bearer = bearerToken(request);
  if (bearer === undefined) return store.userForSession(readCookie(request, SESSION_COOKIE));
  const userId = desktop.userForAccessToken(bearer);
  if (!userId) throw unauthorized();
  return store.userById(userId);
}

function signedIn(context: Context): UserRow {
  const user = currentUser(context);
  if (!user) throw unauthorized();
  return user;
}

function browserUser({ request, store }: Context): UserRow | undefined {
  return store.userForSession(readCookie(request, SESSION_COOKIE));
}

function sessionCookie(token: string, maxAge: number): string {
  return `${SESSION_COOKIE}=${encodeURIComponent(token)}; Path=/; HttpOnly; SameSite=Lax; Max-Age=${maxAge}`;
}

function ownDocument(context: Context): DocumentRow {
  const row = context.store.getDocument(signedIn(context).id, context.params.docId);
  if (!row) throw new HttpError(404, 'not_found', 'Document not found');
  return row;
}

const TITLE_MAX = 200;

/** Stores an image for its owner and answers it with its URL on the host the request came to. */
function storeImage(context: Context, owner: string, type: string, bytes: Buffer) {
  const key = imageKey(owner, type, bytes);
  context.store.putImage({ key, owner, content_type: type, bytes });
  const host = context.request.headers.host ?? '127.0.0.1';
  return { key, url: `http://${host}/api/images/${key}` };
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
  ['GET', '/api/documents', (context) => {
    sendJson(context.response, 200, { documents: context.store.listDocuments(signedIn(context).id).map(summaryJson) });
  }],
  ['POST', '/api/documents', async (context) => {
    const user = signedIn(context);
    const body = await readJson(context.request);
    const title = text(body, 'title') ?? '';
    if (title.length > TITLE_MAX) throw new HttpError(400, 'title_too_long', 'Title is too long');
    const folderId = typeof body.folderId === 'string' ? body.folderId : null;
    const row = context.store.createDocument(user.id, { title, content: text(body, 'content') ?? '', theme: text(body, 'theme') ?? '', folderId });
    sendJson(context.response, 201, { document: documentJson(row) });
  }],
  ['GET', '/api/documents/trash', (context) => {
    const documents = context.store.listTrashed(signedIn(context).id).map((row) => ({ docId: row.doc_id, title: row.title, revision: row.revision, trashedAt: row.trashed_at }));
    sendJson(context.response, 200, { documents });
  }],
  ['GET', '/api/documents/:docId', (context) => {
    const row = ownDocument(context);
    if (row.trashed_at) throw new HttpError(404, 'not_found', 'Document not found');
    sendJson(context.response, 200, { document: documentJson(row) });
  }],
  ['PUT', '/api/documents/:docId', async (context) => {
    const row = ownDocument(context);
    const body = await readJson(context.request);
    const expected = body.expectedRevision;
    if (typeof expected !== 'number' || !Number.isInteger(expected)) throw new HttpError(400, 'bad_request', 'expectedRevision is required');
    const title = text(body, 'title') ?? row.title;
    if (title.length > TITLE_MAX) throw new HttpError(400, 'title_too_long', 'Title is too long');
    const fields = {
      title,
      content: text(body, 'content') ?? row.content,
      theme: text(body, 'theme') ?? row.theme,
      cover_mode: text(body, 'coverMode') ?? row.cover_mode,
      cover_ratio: text(body, 'coverRatio') ?? row.cover_ratio,
      cover_image_source: text(body, 'coverImageSource') ?? row.cover_image_source,
      cover_prompt: text(body, 'coverPrompt') ?? row.cover_prompt,
    };
    const updated = context.store.updateDocument(row.owner, row.doc_id, fields, expected);
    if (!updated) throw new HttpError(409, 'document_revision_conflict', 'Document revision conflict');
    sendJson(context.response, 200, { document: documentJson(updated) });
  }],
  ['DELETE', '/api/documents/:docId', (context) => {
    const row = ownDocument(context);
    context.store.setTrashed(row.owner, row.doc_id, true);
    // The same answer as the desktop store's trash operation.
    sendJson(context.response, 200, { success: true });
  }],
  ['POST', '/api/documents/:docId/restore', (context) => {
    const row = ownDocument(context);
    context.store.setTrashed(row.owner, row.doc_id, false);
    sendJson(context.response, 200, { document: documentJson(context.store.getDocument(row.owner, row.doc_id)!) });
  }],
  ['GET', '/api/folders', (context) => {
    sendJson(context.response, 200, { folders: context.store.listFolders(signedIn(context).id).map(folderJson) });
  }],
  ['POST', '/api/folders', async (context) => {
    const user = signedIn(context);
    const body = await readJson(context.request);
    const name = text(body, 'name')?.trim();
    if (!name) throw new HttpError(400, 'missing_fields', 'Folder name is required');
    const folder = context.store.createFolder(user.id, {
      name,
      parentFolderId: text(body, 'parentFolderId') ?? null,
      organizerKind: text(body, 'organizerKind') ?? null,
    });
    sendJson(context.response, 201, { folder: folderJson(folder), created: true });
  }],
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
  ['POST', '/api/images', async (context) => {
    const user = signedIn(context);
    const type = imageTypeOf(context.request.headers['content-type']);
    const bytes = await readImageBody(context.request);
    sendJson(context.response, 200, { image: storeImage(context, user.id, type, bytes) });
  }],
  ['POST', '/api/images/fetch', async (context) => {
    const user = signedIn(context);
    const body = await readJson(context.request);
    const { type, bytes } = await fetchOutsideImage(body.url);
    sendJson(context.response, 200, { image: storeImage(context, user.id, type, bytes) });
  }],
  ['GET', '/api/images/u/:owner/:file', ({ response, params, store }) => {
    const image = store.getImage(`u/${params.owner}/${params.file}`);
    if (!image) throw new HttpError(404, 'not_found', 'Image not found');
    response.writeHead(200, { 'Content-Type': image.content_type, 'Content-Length': image.bytes.length, 'Cache-Control': 'private, max-age=31536000, immutable' });
    response.end(image.bytes);
  }],
  ['POST', '/api/storage/release-images', async (context) => {
    const user = signedIn(context);
    const body = await readJson(context.request);
    const keys = Array.isArray(body.keys) ? body.keys.filter((key): key is string => typeof key === 'string') : [];
    sendJson(context.response, 200, { queued: context.store.releaseImages(user.id, keys) });
  }],
  ['GET', '/api/documents/:docId/versions', (context) => {
    const row = ownDocument(context);
    sendJson(context.response, 200, { versions: context.store.listVersions(row.doc_id).map((version) => versionJson(version, false)) });
  }],
  ['GET', '/api/documents/:docId/versions/:revision', (context) => {
    sendJson(context.response, 200, { version: versionJson(ownVersion(context).version, true) });
  }],
  ['POST', '/api/documents/:docId/versions/:revision/restore', async (context) => {
    const { row, version } = ownVersion(context);
    const expected = (await readJson(context.request)).expectedRevision;
    if (typeof expected !== 'number' || !Number.isInteger(expected)) throw new HttpError(400, 'bad_request', 'expectedRevision is required');
    const { title, content, theme, cover_mode, cover_ratio, cover_image_source, cover_prompt } = version;
    const fields = { title, content, theme, cover_mode, cover_ratio, cover_image_source, cover_prompt };
    const restored = context.store.updateDocument(row.owner, row.doc_id, fields, expected, 'restore');
    if (!restored) throw new HttpError(409, 'document_revision_conflict', 'Document revision conflict');
    sendJson(context.response, 200, { document: documentJson(restored) });
  }],
  ['POST', '/api/wechat/cover/generate', async (context) => {
    signedIn(context);
    const body = await readJson(context.request);
    if (!text(body, 'prompt')?.trim()) throw new HttpError(400, 'cover_prompt_required', 'A prompt is required');
    const ratio = parseRatio(text(body, 'ratio') ?? '2.35:1');
    if (!ratio) throw new HttpError(400, 'cover_ratio_invalid', 'The cover ratio is not valid');
    sendJson(context.response, 200, { cover: { base64: coverPng(ratio).toString('base64'), mimeType: 'image/png' } });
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
