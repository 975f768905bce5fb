// The receiving half of a synchronisation round: the service's document and
// folder lists are compared with the rows, and every write is guarded by what
// it read, so a local edit made meanwhile is never overwritten.
import { prepareDesktopSync } from '../../frame/ui/desktopPreparation';
import { cacheReferencedImages } from '../images/maintenance';
import { collectImageUrlMappings } from '../images/localImageUrls';
import { replaceLocalImageSources } from '../images/imageReference';
import { OfflineImageUploadError, uploadCoverImage, uploadDocumentImages } from '../images/upload';
import { openOfflineDatabase } from '../offline/database';
import { ORGANIZATION_METADATA_KEY } from '../offline/documentQueries';
import { codedError } from '../offline/errors';
import { readMeta, writeMeta } from '../offline/meta';
import { insertRemoteDocument } from '../offline/remoteDocuments';
import { insertRemoteFolder } from '../offline/remoteFolders';
import type { DocumentRow, FolderRow } from '../offline/rows';
import type { Document, DocumentSummary, Folder } from '../offline/types';
import { decideDocumentReconcile, decideFolderReconcile } from './decide';
import { acknowledgeLocalDocument, replaceCleanDocument, serviceEqualsRow } from './reconcile';
import { requestJson } from './requestJson';
import type { SyncContext } from './syncContext';

export interface PullOptions {
  readOnly: boolean;
  /** Called whenever a write changed a row. */
  onChange: () => void;
}

const documentPath = (id: string) => `/api/documents/${encodeURIComponent(id)}`;

async function storeOrganizationMetadata(ctx: SyncContext, listed: DocumentSummary[]): Promise<boolean> {
  const metadata: Record<string, { tags: string[]; organizedAt: string | null }> = {};
  for (const summary of listed) metadata[summary.docId] = { tags: summary.tags ?? [], organizedAt: summary.organizedAt ?? null };
  const text = JSON.stringify(metadata);
  if ((await readMeta(ctx.db, ctx.accountId, ORGANIZATION_METADATA_KEY)) === text) return false;
  await writeMeta(ctx.db, ctx.accountId, ORGANIZATION_METADATA_KEY, text);
  return true;
}

/** What the pull needs of every row to compare it with the list; the texts are read only for rows that changed. */
type ListedRow = Pick<
  DocumentRow,
  'doc_id' | 'sync_state' | 'base_revision' | 'change_seq' | 'folder_id' | 'folder_dirty' | 'sort_order' | 'order_dirty' | 'updated_at'
>;
const LISTED_COLUMNS = 'doc_id, sync_state, base_revision, change_seq, folder_id, folder_dirty, sort_order, order_dirty, updated_at';

/** Whole rows read per answer for the documents whose revision moved. */
const CHANGED_ROWS_PER_READ = 25;

/** Same revision as the row: only the place in the library and the time may have moved. */
async function takeListedPlace(ctx: SyncContext, row: ListedRow, summary: DocumentSummary): Promise<boolean> {
  const folder = summary.folderId ?? null;
  const updatedAt = summary.updatedAt ?? null;
  const moves =
    (folder !== row.folder_id && row.folder_dirty === 0) ||
    (summary.sortOrder !== row.sort_order && row.order_dirty === 0) ||
    (row.sync_state === 'clean' && updatedAt !== row.updated_at);
  if (!moves) return false;
  const { rowsAffected } = await ctx.db.execute(
    `UPDATE offline_documents SET
       folder_id = CASE WHEN folder_dirty = 0 THEN $6 ELSE folder_id END,
       sort_order = CASE WHEN order_dirty = 0 THEN $7 ELSE sort_order END,
       updated_at = CASE WHEN sync_state = 'clean' THEN $8 ELSE updated_at END,
       change_seq = change_seq + 1, last_error = NULL
     WHERE account_id = $1 AND doc_id = $2 AND base_revision = $3 AND sync_state = $4 AND change_seq = $5
       AND ((folder_dirty = 0 AND folder_id IS NOT $6) OR (order_dirty = 0 AND sort_order <> $7)
         OR (sync_state = 'clean' AND updated_at IS NOT $8))`,
    [ctx.accountId, row.doc_id, row.base_revision, row.sync_state, row.change_seq, folder, summary.sortOrder, updatedAt],
  );
  return rowsAffected > 0;
}

/** The row's text and cover as the service would hold them once its local images are hosted. */
async function comparableRow(ctx: SyncContext, row: DocumentRow, readOnly: boolean): Promise<DocumentRow> {
  if (readOnly) {
    const mappings = await collectImageUrlMappings(ctx.db, ctx.accountId, [row.content, row.cover_image_source]);
    if (mappings.length === 0) return row;
    return {
      ...row,
      content: replaceLocalImageSources(row.content, mappings),
      cover_image_source: replaceLocalImageSources(row.cover_image_source, mappings),
    };
  }
  try {
    return {
      ...row,
      content: await uploadDocumentImages(ctx.accountId, row.content),
      cover_image_source: await uploadCoverImage(ctx.accountId, row.cover_image_source),
    };
  } catch (failure) {
    if (failure instanceof OfflineImageUploadError) return row;
    throw failure;
  }
}

async function reconcileDocument(ctx: SyncContext, row: DocumentRow, summary: DocumentSummary, readOnly: boolean): Promise<boolean> {
  const { document } = await requestJson<{ document: Document }>(documentPath(row.doc_id));
  cacheReferencedImages(ctx.accountId, document);
  const local = await comparableRow(ctx, row, readOnly);
  const folder = summary.folderId ?? null;
  const decision = decideDocumentReconcile(row, document, () => serviceEqualsRow(local, { ...document, folderId: folder }));
  if (decision === 'replace-clean') return replaceCleanDocument(ctx, row, document, folder, summary.sortOrder);
  if (decision === 'acknowledge-local') return acknowledgeLocalDocument(ctx, row, document, folder, summary.sortOrder);
  if (decision === 'unchanged') return false;
  const { rowsAffected } = await ctx.db.execute(
    `UPDATE offline_documents SET sync_state = 'conflict', remote_snapshot = $6, last_error = 'document_revision_conflict'
     WHERE account_id = $1 AND doc_id = $2 AND base_revision = $3 AND sync_state = $4 AND change_seq = $5`,
    [ctx.accountId, row.doc_id, row.base_revision, row.sync_state, row.change_seq, JSON.stringify(document)],
  );
  return rowsAffected > 0;
}

/**
 * The whole rows of the listed documents whose revision moved, read a batch at
 * a time as the pull reaches them; a row gone meanwhile is left out.
 */
function changedRowReader(ctx: SyncContext, ids: string[]): (docId: string) => Promise<DocumentRow | undefined> {
  const read = new Map<string, DocumentRow>();
  let next = 0;
  return async (docId) => {
    while (!read.has(docId) && next < ids.length) {
      const batch = ids.slice(next, next + CHANGED_ROWS_PER_READ);
      next += batch.length;
      const rows = await ctx.db.select<DocumentRow>(
        `SELECT * FROM offline_documents WHERE account_id = $1 AND doc_id IN (${batch.map((_, i) => `$${i + 2}`).join(', ')})`,
        [ctx.accountId, ...batch],
      );
      for (const row of rows) read.set(row.doc_id, row);
      if (batch.includes(docId)) break;
    }
    const row = read.get(docId);
    read.delete(docId);
    return row;
  };
}

const keptAsIs = (row: ListedRow) => row.sync_state === 'conflict' || row.sync_state === 'trash';

async function pullDocuments(ctx: SyncContext, listed: DocumentSummary[], readOnly: boolean, changed: () => void): Promise<void> {
  const rows = await ctx.db.select<ListedRow>(`SELECT ${LISTED_COLUMNS} FROM offline_documents WHERE account_id = $1`, [ctx.accountId]);
  const byId = new Map(rows.map((row) => [row.doc_id, row]));
  const wholeRow = changedRowReader(
    ctx,
    listed.flatMap((summary) => {
      const row = byId.get(summary.docId);
      return row && !keptAsIs(row) && summary.revision !== row.base_revision ? [row.doc_id] : [];
    }),
  );
  for (const summary of listed) {
    const row = byId.get(summary.docId);
    let wrote = false;
    if (!row) {
      const { document } = await requestJson<{ document: Document }>(documentPath(summary.docId));
      wrote = await insertRemoteDocument(ctx.accountId, document, summary.folderId ?? null, summary.sortOrder);
    } else if (keptAsIs(row)) {
      wrote = false;
    } else if (summary.revision === row.base_revision) {
      wrote = await takeListedPlace(ctx, row, summary);
    } else {
      // Read after the list, so it is no older than the row compared above; every write is guarded by it.
      const whole = await wholeRow(row.doc_id);
      if (whole) wrote = await reconcileDocument(ctx, whole, summary, readOnly);
    }
    if (wrote) changed();
  }
  const listedIds = new Set(listed.map((summary) => summary.docId));
  for (const row of rows) {
    if (listedIds.has(row.doc_id) || (row.sync_state !== 'clean' && row.sync_state !== 'trash')) continue;
    const { rowsAffected } = await ctx.db.execute(
      'DELETE FROM offline_documents WHERE account_id = $1 AND doc_id = $2 AND sync_state = $3 AND change_seq = $4',
      [ctx.accountId, row.doc_id, row.sync_state, row.change_seq],
    );
    if (rowsAffected > 0) changed();
  }
}

async function reconcileFolder(ctx: SyncContext, row: FolderRow, folder: Folder): Promise<boolean> {
  const local = { name: row.name, parentFolderId: row.parent_folder_id, organizerKind: row.organizer_kind, sync_state: row.sync_state };
  const decision = decideFolderReconcile(local, folder);
  const values = [ctx.accountId, row.folder_id, row.sync_state, row.change_seq, folder.name, folder.parentFolderId ?? null, folder.organizerKind ?? null];
  const guard = 'WHERE account_id = $1 AND folder_id = $2 AND sync_state = $3 AND change_seq = $4';
  let statement: string;
  if (decision === 'replace-clean') {
    statement = `UPDATE offline_folders SET name = $5, parent_folder_id = $6, organizer_kind = $7, change_seq = change_seq + 1,
      remote_snapshot = NULL, last_error = NULL ${guard}`;
  } else if (decision === 'acknowledge-local') {
    statement = `UPDATE offline_folders SET name = $5, parent_folder_id = $6, organizer_kind = $7, sync_state = 'clean',
      remote_snapshot = NULL, last_error = NULL ${guard}`;
  } else if (decision === 'keep-local') {
    if (row.sync_state === 'update' && row.last_error === null) return false;
    statement = `UPDATE offline_folders SET sync_state = 'update', last_error = NULL ${guard}`;
  } else {
    return false;
  }
  const { rowsAffected } = await ctx.db.execute(statement, values);
  return rowsAffected > 0;
}

async function pullFolders(ctx: SyncContext, listed: Folder[], changed: () => void): Promise<void> {
  const rows = await ctx.db.select<FolderRow>('SELECT * FROM offline_folders WHERE account_id = $1', [ctx.accountId]);
  const byId = new Map(rows.map((row) => [row.folder_id, row]));
  for (const folder of listed) {
    const row = byId.get(folder.folderId);
    const wrote = row ? await reconcileFolder(ctx, row, folder) : await insertRemoteFolder(ctx.db, ctx.accountId, folder);
    if (wrote) changed();
  }
  const listedIds = new Set(listed.map((folder) => folder.folderId));
  for (const row of rows) {
    if (listedIds.has(row.folder_id) || row.sync_state !== 'clean') continue;
    const { rowsAffected } = await ctx.db.execute(
      `DELETE FROM offline_folders WHERE account_id = $1 AND folder_id = $2 AND sync_state = 'clean' AND change_seq = $3`,
      [ctx.accountId, row.folder_id, row.change_seq],
    );
    if (rowsAffected > 0) changed();
  }
}

export async function pullRemoteSnapshot(accountId: string, options: PullOptions): Promise<void> {
  const [{ documents }, { folders }] = await Promise.all([
    requestJson<{ documents: DocumentSummary[] }>('/api/documents'),
    requestJson<{ folders: Folder[] }>('/api/folders'),
  ]);
  // Open editors could not flush: nothing is overwritten under them.
  if (!(await prepareDesktopSync())) throw codedError('document_save_pending');
  const ctx: SyncContext = { accountId, db: await openOfflineDatabase() };
  if (await storeOrganizationMetadata(ctx, documents)) options.onChange();
  await pullDocuments(ctx, documents, options.readOnly, options.onChange);
  await pullFolders(ctx, folders, options.onChange);
}
