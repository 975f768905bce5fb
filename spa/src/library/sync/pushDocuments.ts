// Sends the account's document changes: folder moves, trash, then each
// pending row. A refusal that concerns one row blocks that row with its code
// and the push goes on; any other failure ends the round.
import { cacheReferencedImages, checkImageRetention, settleImageBookkeeping } from '../images/maintenance';
import { OfflineImageUploadError, uploadCoverImage, uploadDocumentImages } from '../images/upload';
import { hostedKeyOf } from '../images/imageCache';
import { extractImageReferences } from '../transfer/documentTransferCore';
import type { DocumentRow } from '../offline/rows';
import type { Document } from '../offline/types';
import { pendingParentCode } from './pushFolders';
import { acknowledgeLocalDocument, sameBody, serviceBody, serviceEqualsRow, type DocumentBody } from './reconcile';
import { requestJson } from './requestJson';
import { isRemoteStatus, RemoteRequestError } from './remoteRequestError';
import type { SyncContext } from './syncContext';

const documentPath = (id: string) => `/api/documents/${encodeURIComponent(id)}`;
const ROW_REFUSAL_CODES = new Set(['document_count_limit_reached', 'storage_quota_exceeded', 'image_unavailable']);

type Row = DocumentRow;
/** What the folder and order steps need of a row, read again after its text went out. */
type Placement = Pick<Row, 'doc_id' | 'sync_state' | 'change_seq' | 'base_revision' | 'folder_id' | 'folder_dirty' | 'order_dirty'>;
const PLACEMENT_COLUMNS = 'doc_id, sync_state, change_seq, base_revision, folder_id, folder_dirty, order_dirty';

async function readRow(ctx: SyncContext, docId: string): Promise<Row | undefined> {
  const [row] = await ctx.db.select<Row>('SELECT * FROM offline_documents WHERE account_id = $1 AND doc_id = $2', [
    ctx.accountId,
    docId,
  ]);
  return row;
}

/** Drops a row that is still what it was when read (the service no longer needs it, or never had it). */
async function dropRowIfUnchanged(ctx: SyncContext, row: Pick<Row, 'doc_id' | 'sync_state' | 'change_seq'>, extra = ''): Promise<void> {
  await ctx.db.execute(
    `DELETE FROM offline_documents
     WHERE account_id = $1 AND doc_id = $2 AND sync_state = $3 AND change_seq = $4 ${extra}`,
    [ctx.accountId, row.doc_id, row.sync_state, row.change_seq],
  );
}

function bodyOf(row: Row): DocumentBody {
  return {
    title: row.title,
    theme: row.theme,
    content: row.content,
    cover_mode: row.cover_mode,
    cover_ratio: row.cover_ratio,
    cover_image_source: row.cover_image_source,
    cover_prompt: row.cover_prompt,
  };
}

function requestFields(body: DocumentBody) {
  return {
    title: body.title,
    theme: body.theme,
    content: body.content,
    coverMode: body.cover_mode,
    coverRatio: body.cover_ratio,
    coverImageSource: body.cover_image_source,
    coverPrompt: body.cover_prompt,
  };
}

/**
 * Takes the service's answer into the row. "Same" means the row has not
 * changed since it was read and the service stored what was sent: a create
 * answered with a copy the service already held (an earlier run wrote it and
 * its answer was lost) must not replace newer local text.
 */
export async function applyPushedDocument(ctx: SyncContext, row: Row, sent: DocumentBody, document: Document): Promise<Placement | undefined> {
  const body = serviceBody(document);
  const same = '(change_seq = $3 AND $4 = 1)';
  const equal = `(title = $5 AND theme = $6 AND content = $7 AND cover_mode = $8 AND cover_ratio = $9
    AND cover_image_source = $10 AND cover_prompt = $11)`;
  const kept = `sync_state IN ('trash', 'conflict')`;
  const take = (column: string, value: string) => `${column} = CASE WHEN ${same} THEN ${value} ELSE ${column} END`;
  // The row as written comes back with the write: it is the re-read the
  // folder and order steps need, without a second call.
  const [placement] = await ctx.db.select<Placement>(
    `UPDATE offline_documents SET
       ${take('title', '$5')}, ${take('theme', '$6')}, ${take('content', '$7')}, ${take('cover_mode', '$8')},
       ${take('cover_ratio', '$9')}, ${take('cover_image_source', '$10')}, ${take('cover_prompt', '$11')},
       ${take('created_at', '$12')}, ${take('updated_at', '$13')}, ${take('share_json', '$14')},
       local_revision = CASE WHEN ${kept} THEN local_revision
         WHEN ${same} OR ${equal} THEN MAX(local_revision, $15, $16) ELSE local_revision END,
       base_revision = CASE WHEN ${kept} THEN base_revision ELSE $16 END,
       remote_snapshot = CASE WHEN ${kept} THEN remote_snapshot ELSE NULL END,
       last_error = CASE WHEN ${kept} THEN last_error ELSE NULL END,
       sync_state = CASE WHEN ${kept} THEN sync_state WHEN ${same} OR ${equal} THEN 'clean' ELSE 'update' END
     WHERE account_id = $1 AND doc_id = $2
     RETURNING ${PLACEMENT_COLUMNS}`,
    [
      ctx.accountId,
      row.doc_id,
      row.change_seq,
      sameBody(body, sent) ? 1 : 0,
      body.title,
      body.theme,
      body.content,
      body.cover_mode,
      body.cover_ratio,
      body.cover_image_source,
      body.cover_prompt,
      document.createdAt ?? null,
      document.updatedAt ?? null,
      document.share ? JSON.stringify(document.share) : null,
      row.local_revision,
      document.revision,
    ],
  );
  return placement;
}

/**
 * Sends one document's folder; answers false when the service no longer has
 * the document, in which case the untouched row goes.
 */
async function sendFolderMove(ctx: SyncContext, row: Placement): Promise<boolean> {
  try {
    await requestJson(`${documentPath(row.doc_id)}/folder`, { method: 'PUT', body: { folderId: row.folder_id } });
    return true;
  } catch (failure) {
    if (!(isRemoteStatus(failure, 404) && failure.code === 'not_found' && row.sync_state === 'clean' && row.base_revision > 0)) {
      throw failure;
    }
    await dropRowIfUnchanged(ctx, row, 'AND folder_dirty = 1');
    return false;
  }
}

async function pushFolderMoves(ctx: SyncContext): Promise<void> {
  const rows = await ctx.db.select<Row>(
    `SELECT * FROM offline_documents WHERE account_id = $1 AND sync_state = 'clean' AND folder_dirty = 1
     ORDER BY sort_order, doc_id`,
    [ctx.accountId],
  );
  const groups = new Map<string | null, Row[]>();
  for (const row of rows) groups.set(row.folder_id, [...(groups.get(row.folder_id) ?? []), row]);
  for (const [folderId, group] of groups) {
    if (await pendingParentCode(ctx, folderId)) continue;
    const moved: Row[] = [];
    try {
      await requestJson('/api/tree/move', {
        method: 'POST',
        body: {
          items: group.map((row) => ({ kind: 'doc', id: row.doc_id, ...(row.base_revision > 0 ? { revision: row.base_revision } : {}) })),
          folderId,
        },
      });
      moved.push(...group);
    } catch (failure) {
      if (!isRemoteStatus(failure, 404)) throw failure;
      for (const row of group) if (await sendFolderMove(ctx, row)) moved.push(row);
    }
    for (const row of moved) {
      await ctx.db.execute(
        `UPDATE offline_documents SET folder_dirty = 0, order_dirty = 0
         WHERE account_id = $1 AND doc_id = $2 AND change_seq = $3 AND sync_state = 'clean' AND folder_dirty = 1`,
        [ctx.accountId, row.doc_id, row.change_seq],
      );
    }
  }
}

async function deleteOnService(docId: string): Promise<void> {
  try {
    await requestJson(documentPath(docId), { method: 'DELETE' });
  } catch (failure) {
    if (!isRemoteStatus(failure, 404)) throw failure;
  }
}

async function pushTrash(ctx: SyncContext): Promise<void> {
  const rows = await ctx.db.select<Row>(`SELECT * FROM offline_documents WHERE account_id = $1 AND sync_state = 'trash'`, [
    ctx.accountId,
  ]);
  const known = rows.filter((row) => row.base_revision > 0);
  if (known.length > 0) {
    try {
      await requestJson('/api/tree/delete', {
        method: 'POST',
        body: { items: known.map((row) => ({ kind: 'doc', id: row.doc_id, revision: row.base_revision })) },
      });
    } catch (failure) {
      if (!isRemoteStatus(failure, 404) && !isRemoteStatus(failure, 409)) throw failure;
      for (const row of known) await deleteOnService(row.doc_id);
    }
  }
  for (const row of rows) await dropRowIfUnchanged(ctx, row);
}

/** The service no longer has the document as it was: restore it, or create it again under the same id. */
async function recreateDocument(row: Row, body: DocumentBody): Promise<Document> {
  try {
    const { document: restored } = await requestJson<{ document: Document }>(`${documentPath(row.doc_id)}/restore`, { method: 'POST' });
    const { document } = await requestJson<{ document: Document }>(documentPath(row.doc_id), {
      method: 'PUT',
      body: { ...requestFields(body), expectedRevision: restored.revision },
    });
    return document;
  } catch (failure) {
    if (!isRemoteStatus(failure, 404)) throw failure;
    const { document } = await requestJson<{ document: Document }>('/api/documents', {
      method: 'POST',
      body: { docId: row.doc_id, ...requestFields(body), folderId: row.folder_id },
    });
    return document;
  }
}

/** Sends the row's text; answers the service's copy, and whether the document had to be made again. */
async function sendDocument(ctx: SyncContext, row: Row, body: DocumentBody): Promise<{ document: Document; recreated: boolean }> {
  if (row.sync_state === 'create') {
    const { document } = await requestJson<{ document: Document }>('/api/documents', {
      method: 'POST',
      body: { docId: row.doc_id, ...requestFields(body), folderId: row.folder_id },
    });
    return { document, recreated: false };
  }
  try {
    const { document } = await requestJson<{ document: Document }>(documentPath(row.doc_id), {
      method: 'PUT',
      body: { ...requestFields(body), expectedRevision: row.base_revision },
    });
    return { document, recreated: false };
  } catch (failure) {
    if (!isRemoteStatus(failure, 404)) throw failure;
    const document = await recreateDocument(row, body);
    await ctx.db.execute(
      `UPDATE offline_documents SET folder_dirty = 1 WHERE account_id = $1 AND doc_id = $2 AND sync_state <> 'trash'`,
      [ctx.accountId, row.doc_id],
    );
    return { document, recreated: true };
  }
}

async function readPlacement(ctx: SyncContext, docId: string): Promise<Placement | undefined> {
  const [row] = await ctx.db.select<Placement>(
    `SELECT ${PLACEMENT_COLUMNS} FROM offline_documents WHERE account_id = $1 AND doc_id = $2`,
    [ctx.accountId, docId],
  );
  return row;
}

async function pushOrderOf(ctx: SyncContext, row: Placement): Promise<void> {
  const members = await ctx.db.select<Pick<Row, 'doc_id' | 'sync_state' | 'folder_dirty' | 'change_seq'>>(
    `SELECT doc_id, sync_state, folder_dirty, change_seq FROM offline_documents
     WHERE account_id = $1 AND folder_id IS $2 AND sync_state <> 'trash'
     ORDER BY sort_order, updated_at DESC, doc_id DESC`,
    [ctx.accountId, row.folder_id],
  );
  // The service cannot order documents it does not hold in that folder yet.
  if (members.some((member) => member.sync_state === 'create' || member.folder_dirty === 1)) return;
  await requestJson(`${documentPath(row.doc_id)}/order`, {
    method: 'PUT',
    body: { folderId: row.folder_id, docIds: members.map((member) => member.doc_id) },
  });
  for (const member of members) {
    await ctx.db.execute('UPDATE offline_documents SET order_dirty = 0 WHERE account_id = $1 AND doc_id = $2 AND change_seq = $3', [
      ctx.accountId,
      member.doc_id,
      member.change_seq,
    ]);
  }
}

/**
 * Sends the document's folder, then its order, when the row as it is now
 * marks them. The row is read again only when the folder step wrote to it.
 */
async function pushPlacementOf(ctx: SyncContext, current: Placement | undefined): Promise<void> {
  let row = current;
  if (row?.folder_dirty === 1) {
    // The service no longer has the document: the row went, nothing to order.
    if (!(await sendFolderMove(ctx, row))) return;
    await ctx.db.execute('UPDATE offline_documents SET folder_dirty = 0 WHERE account_id = $1 AND doc_id = $2 AND change_seq = $3', [
      ctx.accountId,
      row.doc_id,
      row.change_seq,
    ]);
    row = await readPlacement(ctx, row.doc_id);
  }
  if (row?.order_dirty === 1) await pushOrderOf(ctx, row);
}

/** The hosted images of a row's text and cover. */
function hostedKeys(row: Row): string[] {
  const keys: string[] = [];
  for (const source of [...extractImageReferences(row.content), row.cover_image_source]) {
    const key = hostedKeyOf(source);
    if (key) keys.push(key);
  }
  return keys;
}

async function markConflict(ctx: SyncContext, row: Row, sent: DocumentBody): Promise<void> {
  const { document } = await requestJson<{ document: Document }>(documentPath(row.doc_id));
  cacheReferencedImages(ctx.accountId, document);
  const current = await readRow(ctx, row.doc_id);
  // A service copy equal to what this row holds is not a conflict: an earlier
  // answer was lost after the service wrote.
  if (current && serviceEqualsRow({ ...sent, folder_id: current.folder_id }, document) && sameBody(bodyOf(current), sent)) {
    await acknowledgeLocalDocument(ctx, current, document, document.folderId ?? null, current.sort_order);
    return;
  }
  await ctx.db.execute(
    `UPDATE offline_documents SET sync_state = 'conflict', remote_snapshot = $3, last_error = 'document_revision_conflict'
     WHERE account_id = $1 AND doc_id = $2 AND sync_state NOT IN ('trash', 'conflict')`,
    [ctx.accountId, row.doc_id, JSON.stringify(document)],
  );
}

/** Starts reading a row; a failure surfaces where it is awaited, never as an unhandled rejection. */
function readAhead(ctx: SyncContext, docId: string): Promise<Row | undefined> {
  const read = readRow(ctx, docId);
  read.catch(() => undefined);
  return read;
}

const PUSH_ORDER = `ORDER BY CASE sync_state WHEN 'create' THEN 0 WHEN 'update' THEN 1 WHEN 'trash' THEN 2 ELSE 3 END,
  folder_id, sort_order, doc_id`;

/** Pushes document changes; answers the codes of the rows that had to wait. */
export async function pushDocuments(ctx: SyncContext): Promise<string[]> {
  const codes: string[] = [];
  await pushFolderMoves(ctx);
  await pushTrash(ctx);
  const retention = await checkImageRetention(ctx.accountId);
  let createBlockCode: string | null = null;

  const block = async (row: Row, code: string) => {
    codes.push(code);
    await ctx.db.execute(
      `UPDATE offline_documents SET last_error = $6
       WHERE account_id = $1 AND doc_id = $2 AND local_revision = $3 AND base_revision = $4 AND sync_state = $5
         AND sync_state NOT IN ('trash', 'conflict')`,
      [ctx.accountId, row.doc_id, row.local_revision, row.base_revision, row.sync_state, code],
    );
  };

  /** A failure of one row's steps: refusals block the row, a revision conflict marks it; anything else ends the push. */
  const rowFailed = async (row: Row, sent: DocumentBody, failure: unknown): Promise<void> => {
    if (failure instanceof OfflineImageUploadError) {
      await block(row, failure.code);
    } else if (
      failure instanceof RemoteRequestError &&
      ((failure.code !== undefined && ROW_REFUSAL_CODES.has(failure.code)) || (failure.status === 429 && row.sync_state === 'create'))
    ) {
      const code = failure.code ?? 'too_many_requests';
      await block(row, code);
      if (row.sync_state === 'create') createBlockCode = code;
    } else if (isRemoteStatus(failure, 409) && failure.code === 'document_revision_conflict') {
      await markConflict(ctx, row, sent);
    } else {
      throw failure;
    }
  };

  /** A row's steps after its text went out; rejects only with a failure that ends the push. */
  const settle = (row: Row, sent: DocumentBody, steps: () => Promise<void>): Promise<void> => {
    const done = steps().catch((failure: unknown) => rowFailed(row, sent, failure));
    done.catch(() => undefined);
    return done;
  };

  const pending = await ctx.db.select<Pick<Row, 'doc_id'>>(
    `SELECT doc_id FROM offline_documents
     WHERE account_id = $1 AND (sync_state <> 'clean' OR folder_dirty = 1 OR order_dirty = 1) ${PUSH_ORDER}`,
    [ctx.accountId],
  );
  // Each row is read while the one before it is being sent, and the write-back
  // of a sent row runs while the next one goes out: the bridge's round trips
  // overlap instead of adding up. Every write-back stays guarded by what it
  // read, and write-backs keep their order.
  let upcoming = pending.length > 0 ? readAhead(ctx, pending[0].doc_id) : undefined;
  let settling: Promise<void> = Promise.resolve();
  try {
    for (const [index, { doc_id: docId }] of pending.entries()) {
      const row = await upcoming;
      upcoming = index + 1 < pending.length ? readAhead(ctx, pending[index + 1].doc_id) : undefined;
      if (!row || row.sync_state === 'conflict') continue;
      if (row.sync_state !== 'trash') {
        const parentCode = await pendingParentCode(ctx, row.folder_id);
        if (parentCode) {
          await block(row, parentCode);
          continue;
        }
      }
      if (row.sync_state === 'create' && createBlockCode) {
        await block(row, createBlockCode);
        continue;
      }
      if (row.sync_state === 'trash') {
        if (row.base_revision > 0) await deleteOnService(row.doc_id);
        await dropRowIfUnchanged(ctx, row);
        continue;
      }
      const missingImage = hostedKeys(row).find((key) => retention.has(key));
      if (missingImage) {
        await block(row, retention.get(missingImage)!);
        continue;
      }
      let sent = bodyOf(row);
      let pushed: { document: Document; recreated: boolean } | undefined;
      try {
        if (row.sync_state === 'create' || row.sync_state === 'update') {
          const content = await uploadDocumentImages(ctx.accountId, row.content);
          const cover = await uploadCoverImage(ctx.accountId, row.cover_image_source);
          sent = { ...sent, content, cover_image_source: cover };
          pushed = await sendDocument(ctx, row, sent);
        }
      } catch (failure) {
        await settling;
        await rowFailed(row, sent, failure);
        continue;
      }
      await settling;
      const body = sent;
      const steps = settle(row, body, async () =>
        pushPlacementOf(ctx, pushed ? await applyPushedDocument(ctx, row, body, pushed.document) : await readPlacement(ctx, docId)),
      );
      // A row known to move sends its folder and order before the next row goes out, as it always did.
      if (!pushed || pushed.recreated || row.folder_dirty === 1 || row.order_dirty === 1) await steps;
      else settling = steps;
    }
  } catch (failure) {
    await settling.catch(() => undefined);
    throw failure;
  }
  await settling;
  await settleImageBookkeeping(ctx.accountId);
  return codes;
}
