// Comparing a row with the service's copy of the document, and confirming a
// row that the service already holds as it stands.
import type { DocumentRow } from '../offline/rows';
import type { Document } from '../offline/types';
import type { SyncContext } from './syncContext';
import { cacheReferencedImages } from '../images/maintenance';

/** The fields a push sends and a comparison looks at, in the row's terms. */
export interface DocumentBody {
  title: string;
  theme: string;
  content: string;
  cover_mode: string;
  cover_ratio: string;
  cover_image_source: string;
  cover_prompt: string;
}

export function serviceBody(document: Document): DocumentBody {
  return {
    title: document.title ?? '',
    theme: document.theme ?? '',
    content: document.content ?? '',
    cover_mode: document.coverMode ?? 'default',
    cover_ratio: document.coverRatio ?? '2.35:1',
    cover_image_source: document.coverImageSource ?? '',
    cover_prompt: document.coverPrompt ?? '',
  };
}

const BODY_FIELDS: ReadonlyArray<keyof DocumentBody> = [
  'title',
  'theme',
  'content',
  'cover_mode',
  'cover_ratio',
  'cover_image_source',
  'cover_prompt',
];

export function sameBody(a: DocumentBody, b: DocumentBody): boolean {
  return BODY_FIELDS.every((field) => a[field] === b[field]);
}

/** The service holds exactly what the row holds (folder included): nothing to reconcile. */
export function serviceEqualsRow(local: DocumentBody & { folder_id: string | null }, document: Document): boolean {
  return sameBody(local, serviceBody(document)) && local.folder_id === (document.folderId ?? null);
}

type TakeMode = 'replace' | 'acknowledge' | 'resolve';

/**
 * The row becomes clean at the service's revision, guarded by the (base
 * revision, state, change sequence) it was read with. "replace" takes the
 * service's content and raises the change sequence and the local revision
 * above any an open editor holds, so a stale save fails instead of
 * overwriting; "acknowledge" keeps the row's own content (the service holds
 * the same) and its change sequence; "resolve" is "replace" for a conflicted
 * row whose user chose the service's copy, which also settles its folder.
 */
async function takeServiceCopy(
  ctx: SyncContext,
  row: DocumentRow,
  document: Document,
  folderId: string | null,
  order: number,
  mode: TakeMode,
): Promise<boolean> {
  cacheReferencedImages(ctx.accountId, document);
  const body = serviceBody(document);
  const replace = mode !== 'acknowledge';
  const settled = [replace && 'change_seq = change_seq + 1', mode !== 'replace' && 'folder_dirty = 0'].filter(Boolean).join(', ');
  const { rowsAffected } = await ctx.db.execute(
    `UPDATE offline_documents SET
       title = $6, theme = $7, cover_mode = $8, cover_ratio = $9, cover_image_source = $10, cover_prompt = $11,
       ${replace ? 'content = $18,' : ''}
       folder_id = CASE WHEN folder_dirty = 0 THEN $12 ELSE folder_id END,
       sort_order = CASE WHEN order_dirty = 0 THEN $13 ELSE sort_order END,
       local_revision = MAX(local_revision${replace ? ' + 1' : ''}, $14), base_revision = $14,
       created_at = $15, updated_at = $16, share_json = $17,
       ${settled},
       sync_state = 'clean', remote_snapshot = NULL, last_error = NULL
     WHERE account_id = $1 AND doc_id = $2 AND base_revision = $3 AND sync_state = $4 AND change_seq = $5`,
    [
      ctx.accountId,
      row.doc_id,
      row.base_revision,
      row.sync_state,
      row.change_seq,
      body.title,
      body.theme,
      body.cover_mode,
      body.cover_ratio,
      body.cover_image_source,
      body.cover_prompt,
      folderId,
      order,
      document.revision,
      document.createdAt ?? null,
      document.updatedAt ?? null,
      document.share ? JSON.stringify(document.share) : null,
      ...(replace ? [body.content] : []),
    ],
  );
  return rowsAffected > 0;
}

/** The clean row takes the service's copy; answers whether it was replaced. */
export function replaceCleanDocument(
  ctx: SyncContext,
  row: DocumentRow,
  document: Document,
  folderId: string | null,
  order: number,
): Promise<boolean> {
  return takeServiceCopy(ctx, row, document, folderId, order, 'replace');
}

/** The conflicted row takes the service's copy it was read with, in its own folder and place. */
export function takeConflictServiceCopy(ctx: SyncContext, row: DocumentRow, document: Document): Promise<boolean> {
  return takeServiceCopy(ctx, row, document, row.folder_id, row.sort_order, 'resolve');
}

/** The row, equal to the service's copy, becomes clean at its revision; answers whether it changed. */
export function acknowledgeLocalDocument(
  ctx: SyncContext,
  row: DocumentRow,
  document: Document,
  folderId: string | null,
  order: number,
): Promise<boolean> {
  return takeServiceCopy(ctx, row, document, folderId, order, 'acknowledge');
}
