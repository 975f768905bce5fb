import { signedIn, type Context, type Route } from './context.js';
import { HttpError, readJson, sendJson, text } from './http.js';
import { fetchOutsideImage, imageKey, imageTypeOf, readImageBody, type StoredImageRow } from './images.js';
import { searchDocuments, searchLimit } from './search.js';
import type { DocumentFields, TreeItem } from './library.js';
import type { DocumentRow, DocumentSummaryRow, FolderRow } from './store.js';

// Documents, folders, the tree and hosted images of the signed-in account.

const TITLE_MAX = 200;
const TRASH_RETENTION_MS = 30 * 24 * 60 * 60 * 1000;

export function documentJson(row: DocumentRow) {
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

function summaryJson(row: DocumentSummaryRow) {
  return { docId: row.doc_id, title: row.title, folderId: row.folder_id, sortOrder: row.sort_order, revision: row.revision, createdAt: row.created_at, updatedAt: row.updated_at };
}

function folderJson(row: FolderRow) {
  return { folderId: row.folder_id, name: row.name, parentFolderId: row.parent_folder_id, organizerKind: row.organizer_kind };
}

function optionalId(body: Record<string, unknown>, key: string): string | null {
  const value = body[key];
  if (value === null || value === undefined) return null;
  if (typeof value !== 'string' || value === '') throw new HttpError(400, 'bad_request', `${key} must be an id or null`);
  return value;
}

/** The writable fields of a document body, with the stored ones (or defaults) where the body is silent. */
function documentFields(body: Record<string, unknown>, current?: DocumentRow): DocumentFields {
  const title = text(body, 'title') ?? current?.title ?? '';
  if (title.length > TITLE_MAX) throw new HttpError(400, 'title_too_long', 'Title is too long');
  return {
    title,
    content: text(body, 'content') ?? current?.content ?? '',
    theme: text(body, 'theme') ?? current?.theme ?? '',
    cover_mode: text(body, 'coverMode') ?? current?.cover_mode ?? 'default',
    cover_ratio: text(body, 'coverRatio') ?? current?.cover_ratio ?? '2.35:1',
    cover_image_source: text(body, 'coverImageSource') ?? current?.cover_image_source ?? '',
    cover_prompt: text(body, 'coverPrompt') ?? current?.cover_prompt ?? '',
  };
}

/** The tree items of a body: {kind, id, revision?} each, at least one. */
function treeItems(body: Record<string, unknown>): Array<TreeItem & { revision?: number }> {
  const items = body.items;
  if (!Array.isArray(items) || items.length === 0) throw new HttpError(400, 'bad_request', 'items must be a non-empty list');
  return items.map((item) => {
    const { kind, id, revision } = (item ?? {}) as { kind?: unknown; id?: unknown; revision?: unknown };
    if ((kind !== 'doc' && kind !== 'folder') || typeof id !== 'string' || id === '') throw new HttpError(400, 'bad_request', 'each item needs a kind and an id');
    return kind === 'doc' && typeof revision === 'number' ? { kind, id, revision } : { kind, id };
  });
}

/** A folder name: any string, trimmed; blank is allowed and shows as an untitled folder. */
function folderName(body: Record<string, unknown>): string {
  return (text(body, 'name') ?? '').trim();
}

const owner = (context: Context) => signedIn(context).id;

/** Stores an image for its owner; its address is on the image host. */
function storeImage(context: Context, user: string, type: string, bytes: Buffer) {
  const key = imageKey(user, type, bytes);
  context.store.putImage({ key, owner: user, content_type: type, bytes });
  return { key, url: `${context.imageHostOrigin}/${key}`, size: bytes.length, contentType: type };
}

function sendImage({ response }: Context, image: StoredImageRow | undefined): void {
  if (!image) throw new HttpError(404, 'not_found', 'Image not found');
  response.writeHead(200, { 'Content-Type': image.content_type, 'Content-Length': image.bytes.length, 'Cache-Control': 'private, max-age=31536000, immutable' });
  response.end(image.bytes);
}
const docId = (context: Context) => context.params.docId;

// The service's image path: the signed-in owner's images only.
function serviceImage(context: Context): void {
  sendImage(context, context.params.owner === owner(context) ? context.store.getImage(`u/${context.params.owner}/${context.params.file}`) : undefined);
}

/** The signed-in account, which an "X-Vantrel-Import-Owner" header, when sent, must name. */
function importOwner(context: Context): string {
  const user = owner(context);
  const named = context.request.headers['x-vantrel-import-owner'];
  if (named !== undefined && named !== user) throw new HttpError(409, 'import_account_changed', 'The signed-in account changed');
  return user;
}

async function requestedKeys(context: Context): Promise<string[]> {
  const body = await readJson(context.request);
  if (!Array.isArray(body.keys) || !body.keys.every((key) => typeof key === 'string')) throw new HttpError(400, 'bad_request', 'keys must be a list of strings');
  return body.keys as string[];
}

export function libraryRoutes(): Route[] {
  return [
    ['GET', '/api/documents', (context) => {
      sendJson(context.response, 200, { documents: context.store.listDocumentSummaries(owner(context)).map(summaryJson) });
    }],
    ['POST', '/api/documents', async (context) => {
      const user = importOwner(context);
      const body = await readJson(context.request);
      const id = optionalId(body, 'docId') ?? crypto.randomUUID();
      const { row, created } = context.store.library.createDocument(user, id, documentFields(body), optionalId(body, 'folderId'));
      sendJson(context.response, created ? 201 : 200, { document: documentJson(row) });
    }],
    ['GET', '/api/documents/trash', (context) => {
      const documents = context.store.listTrashed(owner(context)).map((row) => ({
        docId: row.doc_id,
        title: row.title,
        revision: row.revision,
        trashedAt: row.trashed_at,
        deletesAt: new Date(Date.parse(row.trashed_at!) + TRASH_RETENTION_MS).toISOString(),
      }));
      sendJson(context.response, 200, { documents });
    }],
    ['GET', '/api/documents/search', (context) => {
      const results = searchDocuments(context.store.listDocuments(owner(context)), context.query.get('q') ?? '', searchLimit(context.query.get('limit')));
      sendJson(context.response, 200, { results });
    }],
    ['GET', '/api/documents/:docId', (context) => {
      sendJson(context.response, 200, { document: documentJson(context.store.library.liveDocument(owner(context), docId(context))) });
    }],
    ['PUT', '/api/documents/:docId', async (context) => {
      const user = owner(context);
      const current = context.store.library.liveDocument(user, docId(context));
      const body = await readJson(context.request);
      const expected = body.expectedRevision;
      if (typeof expected !== 'number' || !Number.isInteger(expected)) throw new HttpError(400, 'bad_request', 'expectedRevision is required');
      const updated = context.store.library.updateDocument(user, current.doc_id, documentFields(body, current), expected);
      sendJson(context.response, 200, { document: documentJson(updated) });
    }],
    ['DELETE', '/api/documents/:docId', (context) => {
      context.store.library.trashDocument(owner(context), docId(context));
      // The same answer as the desktop store's trash operation.
      sendJson(context.response, 200, { success: true });
    }],
    ['POST', '/api/documents/:docId/restore', (context) => {
      sendJson(context.response, 200, { document: documentJson(context.store.library.restoreDocument(owner(context), docId(context))) });
    }],
    // Deletes a trashed document for good, only when the confirmation is its title ("DELETE" when it has none).
    ['DELETE', '/api/documents/:docId/permanent', async (context) => {
      const user = owner(context);
      const row = context.store.library.getDocument(user, docId(context));
      if (!row) throw new HttpError(404, 'not_found', 'Document not found');
      if (!row.trashed_at) throw new HttpError(400, 'document_not_in_trash', 'Only documents in the trash can be deleted permanently');
      const confirmation = (await readJson(context.request)).confirmation;
      const expected = row.title.trim() === '' ? 'DELETE' : row.title;
      if (confirmation !== expected) throw new HttpError(400, 'permanent_delete_confirmation_mismatch', 'The confirmation does not match the document title');
      context.store.library.deletePermanently(user, row.doc_id);
      sendJson(context.response, 200, { success: true });
    }],
    ['PUT', '/api/documents/:docId/folder', async (context) => {
      const body = await readJson(context.request);
      context.store.library.moveDocuments(owner(context), [docId(context)], optionalId(body, 'folderId'));
      sendJson(context.response, 200, { ok: true });
    }],
    ['PUT', '/api/documents/:docId/order', async (context) => {
      const body = await readJson(context.request);
      const ids = body.docIds;
      if (!Array.isArray(ids) || !ids.every((id) => typeof id === 'string')) throw new HttpError(400, 'bad_request', 'docIds must be a list of ids');
      context.store.library.orderDocuments(owner(context), docId(context), optionalId(body, 'folderId'), ids as string[]);
      sendJson(context.response, 200, { ok: true });
    }],
    ['POST', '/api/tree/move', async (context) => {
      const body = await readJson(context.request);
      context.store.library.moveTreeItems(owner(context), treeItems(body), optionalId(body, 'folderId'));
      sendJson(context.response, 200, { ok: true });
    }],
    ['POST', '/api/tree/delete', async (context) => {
      context.store.library.deleteTreeItems(owner(context), treeItems(await readJson(context.request)));
      sendJson(context.response, 200, { ok: true });
    }],
    ['GET', '/api/folders', (context) => {
      sendJson(context.response, 200, { folders: context.store.listFolders(owner(context)).map(folderJson) });
    }],
    ['POST', '/api/folders', async (context) => {
      const user = importOwner(context);
      const body = await readJson(context.request);
      const name = folderName(body);
      const kind = text(body, 'organizerKind') ?? null;
      if (kind !== null && kind !== 'smart' && kind !== 'activity') throw new HttpError(400, 'bad_request', 'Unknown organizer kind');
      const folder = context.store.library.createFolder(user, {
        folderId: optionalId(body, 'folderId') ?? crypto.randomUUID(),
        name,
        parentFolderId: optionalId(body, 'parentFolderId'),
        organizerKind: kind,
      });
      sendJson(context.response, 201, { folder: folderJson(folder), created: true });
    }],
    ['PUT', '/api/folders/:folderId', async (context) => {
      const name = folderName(await readJson(context.request));
      context.store.library.renameFolder(owner(context), context.params.folderId, name);
      sendJson(context.response, 200, { ok: true });
    }],
    ['PUT', '/api/folders/:folderId/parent', async (context) => {
      const body = await readJson(context.request);
      context.store.library.moveFolder(owner(context), context.params.folderId, optionalId(body, 'parentFolderId'));
      sendJson(context.response, 200, { ok: true });
    }],
    ['DELETE', '/api/folders/:folderId', (context) => {
      context.store.library.deleteFolder(owner(context), context.params.folderId, context.query.get('cascade') === '1');
      sendJson(context.response, 200, { ok: true });
    }],
    ['DELETE', '/api/folders/:folderId/empty', (context) => {
      sendJson(context.response, 200, context.store.library.deleteEmptyFolder(owner(context), context.params.folderId));
    }],
    ['POST', '/api/images', async (context) => {
      const user = importOwner(context);
      const type = imageTypeOf(context.request.headers['content-type']);
      const bytes = await readImageBody(context.request);
      sendJson(context.response, 200, { image: storeImage(context, user, type, bytes) });
    }],
    ['POST', '/api/images/fetch', async (context) => {
      const user = owner(context);
      const { type, bytes } = await fetchOutsideImage((await readJson(context.request)).url);
      sendJson(context.response, 200, { image: storeImage(context, user, type, bytes) });
    }],
    ['GET', '/images/u/:owner/:file', serviceImage],
    ['HEAD', '/images/u/:owner/:file', serviceImage],
    // The image host, which serves every hosted image at its key.
    ['GET', '/u/:owner/:file', (context) => {
      sendImage(context, context.store.getImage(`u/${context.params.owner}/${context.params.file}`));
    }],
    ['POST', '/api/storage/release-images', async (context) => {
      const user = importOwner(context);
      const keys = await requestedKeys(context);
      sendJson(context.response, 200, { queued: context.store.releaseImages(user, keys) });
    }],
    // Keeps the named images of an import or a push; answers those that are gone.
    ['POST', '/api/storage/retain-import-images', async (context) => {
      const user = importOwner(context);
      const keys = await requestedKeys(context);
      const missingKeys = keys.filter((key) => context.store.getImage(key)?.owner !== user);
      sendJson(context.response, 200, { missingKeys, unrecordedKeys: [] });
    }],
  ];
}
