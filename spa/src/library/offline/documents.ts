// Single-document operations of the offline store.
import { startCachingDocumentImages } from '../images/imageCache';
import { cleanupCachedImages } from '../images/maintenance';
import { requestJson } from '../sync/engine';
import { RemoteRequestError } from '../sync/remoteRequestError';
import { isDesktopLocalModeSelected } from '../localMode/localMode';
import { codedError } from './errors';
import { NEW_DESKTOP_DOCUMENT_THEME } from '../../editor/themes/newDocumentTheme';
import { offlineWriteQueue } from './queue';
import { documentFromRow, readDocumentRow, readWrittenDocumentRow, sealForAccount } from './rows';
import { dropParsedBody } from './parsedBodies';
import { insertRemoteDocument } from './remoteDocuments';
import { applyImageUrlMappings, announceImageUrlMappings } from './imageUrlMappings';
import { countUnsynced } from './unsynced';
import {
  armSync,
  hasUnsynced,
  nextPositionSql,
  noteEdit,
  nowIso,
  storeScope,
  syncPendingError,
} from './storeScope';
import type { CreateDocumentInput, DiscardOptions, Document, ShareSettings, UpdateDocumentInput } from './types';

const DEFAULT_COVER_MODE = 'default';
const DEFAULT_COVER_RATIO = '2.35:1';

function documentNotFound(): Error {
  return new Error('Document not found');
}

/** A document of the library; opening it starts caching its hosted images unless `cacheImages` is false. */
export async function desktopGetDocument(docId: string, options: { cacheImages?: boolean } = {}): Promise<{ document: Document }> {
  const scope = await storeScope();
  const row = await readDocumentRow(scope.accountId, docId, scope.key);
  if (row && row.sync_state !== 'trash') {
    if (options.cacheImages !== false) {
      startCachingDocumentImages(scope.accountId, { content: row.content, coverImageSource: row.cover_image_source });
    }
    return { document: documentFromRow(row) };
  }
  if (scope.isLocal) throw documentNotFound();
  const answer = await requestJson<{ document: Document }>(`/api/documents/${encodeURIComponent(docId)}`);
  await offlineWriteQueue(() => insertRemoteDocument(scope.accountId, answer.document));
  return answer;
}

export async function desktopCreateDocument(input: CreateDocumentInput, owner?: string): Promise<{ document: Document }> {
  const scope = await storeScope(owner);
  const now = nowIso();
  const document: Document = {
    docId: crypto.randomUUID(),
    title: (input.title ?? '').trim(),
    theme: input.theme ?? NEW_DESKTOP_DOCUMENT_THEME,
    content: input.content ?? '',
    coverMode: DEFAULT_COVER_MODE,
    coverRatio: DEFAULT_COVER_RATIO,
    coverImageSource: '',
    coverPrompt: '',
    folderId: input.folderId ?? null,
    revision: 1,
    createdAt: now,
    updatedAt: now,
    share: null,
  };
  const seal = (text: string) => sealForAccount(scope.accountId, text, scope.key);
  const sealed = [
    await seal(document.title),
    await seal(document.theme),
    await seal(document.content),
    await seal(document.coverImageSource),
    await seal(document.coverPrompt),
  ];
  await offlineWriteQueue(() =>
    scope.db.execute(
      `INSERT INTO offline_documents (account_id, doc_id, folder_id, title, theme, content, cover_image_source,
         cover_prompt, cover_mode, cover_ratio, local_revision, base_revision, created_at, updated_at, share_json,
         sync_state, folder_dirty, order_dirty, change_seq, sort_order)
       VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, 1, $11, $12, $12, NULL, $13, 0, 0, 1, ${nextPositionSql('$1', '$3', '$2')})`,
      [
        scope.accountId,
        document.docId,
        document.folderId,
        ...sealed,
        document.coverMode,
        document.coverRatio,
        scope.isLocal ? 1 : 0,
        now,
        scope.isLocal ? 'clean' : 'create',
      ],
    ),
  );
  if (scope.isLocal) document.remoteRevision = 1;
  armSync(scope);
  return { document };
}

function optionalText(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export async function desktopUpdateDocument(docId: string, input: UpdateDocumentInput): Promise<{ document: Document }> {
  const scope = await storeScope();
  // A save that arrives without a title or body keeps the stored one rather than blanking it.
  const title = optionalText(input.title);
  const mapped = await applyImageUrlMappings(scope, {
    content: optionalText(input.content),
    coverImageSource: optionalText(input.coverImageSource),
  });
  const seal = async (value: string | null) => (value === null ? null : sealForAccount(scope.accountId, value, scope.key));
  const values = [
    scope.accountId,
    docId,
    await seal(title === null ? null : title.trim()),
    await seal(mapped.content),
    await seal(optionalText(input.theme)),
    optionalText(input.coverMode),
    optionalText(input.coverRatio),
    await seal(mapped.coverImageSource),
    await seal(optionalText(input.coverPrompt)),
    nowIso(),
    scope.isLocal ? 1 : 0,
    Number.isSafeInteger(input.expectedRevision) ? input.expectedRevision : null,
  ];
  // The revision check and the write are one statement, so no other write can
  // slip between them.
  const { rowsAffected, written } = await offlineWriteQueue(async () => {
    const { rowsAffected } = await scope.db.execute(
      `UPDATE offline_documents SET
         title = COALESCE($3, title), content = COALESCE($4, content),
         theme = COALESCE($5, theme), cover_mode = COALESCE($6, cover_mode), cover_ratio = COALESCE($7, cover_ratio),
         cover_image_source = COALESCE($8, cover_image_source), cover_prompt = COALESCE($9, cover_prompt),
         local_revision = local_revision + 1, updated_at = $10,
         sync_state = CASE WHEN $11 = 1 THEN 'clean' WHEN sync_state = 'create' THEN 'create' ELSE 'update' END,
         change_seq = change_seq + 1, remote_snapshot = NULL, last_error = NULL
       WHERE account_id = $1 AND doc_id = $2 AND sync_state <> 'trash'
         AND (local_revision = $12 OR (sync_state = 'clean' AND base_revision = $12 AND $12 > 0))`,
      values,
    );
    // Read in the queue: no other write can come between this one and its answer.
    const known = rowsAffected > 0 && mapped.content !== null;
    return { rowsAffected, written: known ? await readWrittenDocumentRow(scope.accountId, docId, mapped.content!, scope.key) : null };
  });
  if (rowsAffected === 0) throw codedError('document_revision_conflict');
  const row = written ?? (await readDocumentRow(scope.accountId, docId, scope.key));
  if (!row) throw documentNotFound();
  announceImageUrlMappings(mapped.applied);
  noteEdit(scope);
  return { document: documentFromRow(row) };
}

export async function desktopTrashDocument(docId: string, options: DiscardOptions = {}): Promise<{ success: true }> {
  const scope = await storeScope();
  await offlineWriteQueue(async () => {
    if (!scope.isLocal && !options.discardUnsynced) {
      const unsynced = await countUnsynced(scope, { docIds: [docId], folderIds: [] });
      if (hasUnsynced(unsynced)) throw syncPendingError(unsynced);
    }
    await scope.db.execute(
      `UPDATE offline_documents SET sync_state = 'trash', change_seq = change_seq + 1, updated_at = $3, last_error = NULL
       WHERE account_id = $1 AND doc_id = $2`,
      [scope.accountId, docId, nowIso()],
    );
  });
  armSync(scope);
  return { success: true };
}

export async function desktopPermanentlyDeleteDocument(docId: string, confirmation: string): Promise<{ success: true }> {
  const scope = await storeScope();
  if (!scope.isLocal) {
    try {
      await requestJson(`/api/documents/${encodeURIComponent(docId)}/permanent`, {
        method: 'DELETE',
        body: { confirmation },
      });
    } catch (failure) {
      // Already gone on the service: the local row still has to go.
      if (!(failure instanceof RemoteRequestError && failure.status === 404)) throw failure;
    }
  }
  await offlineWriteQueue(async () => {
    await scope.db.execute('DELETE FROM offline_documents WHERE account_id = $1 AND doc_id = $2', [scope.accountId, docId]);
    await dropParsedBody(scope.db, scope.accountId, docId);
  });
  // Images only this document used go too (the service's copy is released); a failure leaves them for the next maintenance.
  cleanupCachedImages(scope.accountId).catch((failure: unknown) => console.warn('Desktop image cleanup failed', failure));
  armSync(scope, 0);
  return { success: true };
}

export async function desktopMoveDocument(docId: string, folderId: string | null): Promise<{ ok: true }> {
  const scope = await storeScope();
  await offlineWriteQueue(async () => {
    if (folderId !== null) {
      const target = await scope.db.select(
        `SELECT 1 FROM offline_folders WHERE account_id = $1 AND folder_id = $2 AND sync_state <> 'delete'`,
        [scope.accountId, folderId],
      );
      if (target.length === 0) throw codedError('not_found');
    }
    const dirty = scope.isLocal ? 0 : 1;
    const { rowsAffected } = await scope.db.execute(
      `UPDATE offline_documents SET folder_id = $3, sort_order = ${nextPositionSql('$1', '$3', '$2')},
         folder_dirty = $4, order_dirty = $4, change_seq = change_seq + 1
       WHERE account_id = $1 AND doc_id = $2 AND sync_state <> 'trash'`,
      [scope.accountId, docId, folderId, dirty],
    );
    if (rowsAffected === 0) throw codedError('not_found');
  });
  armSync(scope);
  return { ok: true };
}

export async function desktopReorderDocuments(
  docId: string,
  order: { folderId: string | null; docIds: string[] },
): Promise<{ ok: true }> {
  const scope = await storeScope();
  const folderId = order.folderId ?? null;
  const docIds = Array.isArray(order.docIds) ? order.docIds : [];
  await offlineWriteQueue(async () => {
    const current = await scope.db.select<{ doc_id: string }>(
      `SELECT doc_id FROM offline_documents
       WHERE account_id = $1 AND folder_id IS $2 AND sync_state <> 'trash'
       ORDER BY sort_order, doc_id`,
      [scope.accountId, folderId],
    );
    const currentIds = new Set(current.map((row) => row.doc_id));
    const requested = new Set(docIds);
    const sameSet =
      requested.size === docIds.length &&
      docIds.length === currentIds.size &&
      docIds.every((id) => currentIds.has(id));
    if (!currentIds.has(docId) || !sameSet) throw codedError('order_conflict');
    // One statement so the folder's order is never half written.
    await scope.db.execute(
      `UPDATE offline_documents SET
         sort_order = (SELECT CAST(o.key AS INTEGER) FROM json_each($3) o WHERE o.value = offline_documents.doc_id),
         order_dirty = $4, change_seq = change_seq + 1, last_error = NULL
       WHERE account_id = $1 AND folder_id IS $2 AND sync_state <> 'trash'
         AND doc_id IN (SELECT value FROM json_each($3))`,
      [scope.accountId, folderId, JSON.stringify(docIds), scope.isLocal ? 0 : 1],
    );
  });
  noteEdit(scope);
  return { ok: true };
}

export async function desktopAcceptDocumentShare(docId: string, share: ShareSettings | null): Promise<void> {
  // Share state comes from the service: refused while local mode is selected, locked or not.
  if (isDesktopLocalModeSelected()) throw codedError('local_mode_network_disabled');
  const scope = await storeScope();
  const shareJson =
    share === null
      ? null
      : JSON.stringify({
          token: share.token,
          access: share.access,
          requiresPassword: share.requiresPassword,
          viewCount: share.viewCount,
        });
  const { rowsAffected } = await offlineWriteQueue(() =>
    scope.db.execute(
      `UPDATE offline_documents SET share_json = $3, change_seq = change_seq + 1
       WHERE account_id = $1 AND doc_id = $2 AND sync_state <> 'trash'`,
      [scope.accountId, docId, shareJson],
    ),
  );
  if (rowsAffected === 0) throw documentNotFound();
}
