import { cacheReferencedImages } from '../images/maintenance';
import { openOfflineDatabase } from './database';
import type { Document } from './types';

/**
 * Keeps a document fetched from the service as a clean row in the given
 * folder and order; answers whether a row was inserted. A row that appeared
 * meanwhile wins, so a local edit is never overwritten by this copy.
 */
export async function insertRemoteDocument(
  accountId: string,
  document: Document,
  folderId: string | null = null,
  order = 0,
): Promise<boolean> {
  cacheReferencedImages(accountId, document);
  const db = await openOfflineDatabase();
  const { rowsAffected } = await db.execute(
    `INSERT INTO offline_documents (account_id, doc_id, title, theme, content, folder_id, local_revision, base_revision,
       created_at, updated_at, share_json, sync_state, change_seq, sort_order, cover_mode, cover_ratio,
       cover_image_source, cover_prompt)
     VALUES ($1, $2, $3, $4, $5, $14, $6, $6, $7, $8, $9, 'clean', 0, $15, $10, $11, $12, $13)
     ON CONFLICT (account_id, doc_id) DO NOTHING`,
    [
      accountId,
      document.docId,
      document.title ?? '',
      document.theme ?? '',
      document.content ?? '',
      document.revision,
      document.createdAt ?? null,
      document.updatedAt ?? null,
      document.share ? JSON.stringify(document.share) : null,
      document.coverMode ?? 'default',
      document.coverRatio ?? '2.35:1',
      document.coverImageSource ?? '',
      document.coverPrompt ?? '',
      folderId,
      order,
    ],
  );
  return rowsAffected > 0;
}
