// The hosted-image cache's part in a synchronisation round: the retention
// check before the push and the bookkeeping after it (in ./retention), the
// maintenance after the pull, and caching the images of a service copy.
import { isLocalModeAccount } from '../offline/account';
import { openOfflineDatabase } from '../offline/database';
import { deleteMeta, readMeta, writeMeta } from '../offline/meta';
import { openDocumentRow } from '../offline/rows';
import type { SqlDatabase } from '../offline/sql';
import type { Document } from '../offline/types';
import { localModeKeyFor } from '../localMode/localMode';
import { requestJson } from '../sync/requestJson';
import { RemoteRequestError } from '../sync/remoteRequestError';
import { extractImageReferences } from '../transfer/documentTransferCore';
import {
  cachedBytes,
  cacheReferencedImages as cacheImagesOf,
  clearImageCacheFull,
  DESKTOP_REMOTE_IMAGE_CACHE_LIMIT_BYTES,
  documentRefersToImageSql,
  IMAGE_MAINTENANCE_STATE_KEY,
  isImageCacheFull,
  parseMaintenanceState,
  REMOTE_IMAGE_CACHE_MANUAL_KEY,
  startCachingDocumentImages,
  type ImageMaintenanceState,
} from './imageCache';
import { parseLocalImageSource } from './imageReference';
import { IMAGE_RECENT_MS, IMAGE_UPLOAD_MAX_BYTES } from './imageTypes';

export { checkImageRetention, settleImageBookkeeping } from './retention';

/** Starts caching the hosted images a service copy refers to, without waiting for them. */
export function cacheReferencedImages(accountId: string, document: Pick<Document, 'content' | 'coverImageSource'>): void {
  startCachingDocumentImages(accountId, document);
}

const MAINTENANCE_FAILED = 'desktop_image_maintenance_failed';

/** 30 s after the first failure, doubling up to 30 min. */
export function imageMaintenanceDelayMs(attempts: number): number {
  const n = Number.isFinite(attempts) ? Math.min(16, Math.max(1, Math.trunc(attempts))) : 1;
  return Math.min(30000 * 2 ** (n - 1), 1800000);
}

function failureCode(failure: unknown): string {
  if (failure instanceof RemoteRequestError) return failure.code ?? `http_${failure.status}`;
  if (failure instanceof Error && failure.message.trim()) return failure.message.trim().slice(0, 200);
  return MAINTENANCE_FAILED;
}

/** Texts read per answer while filling: a few hundred small documents, or a few large ones. */
const FILL_READ_ROWS = 200;
const FILL_READ_CHARS = 4 * 1024 * 1024;

/** The account's non-trash documents as batches of ids whose texts together stay within one answer's bound. */
async function fillBatches(db: SqlDatabase, accountId: string): Promise<string[][]> {
  const rows = await db.select<{ doc_id: string; size: number }>(
    `SELECT doc_id, length(content) + length(cover_image_source) AS size FROM offline_documents
     WHERE account_id = $1 AND sync_state <> 'trash' ORDER BY doc_id`,
    [accountId],
  );
  const batches: string[][] = [];
  let batch: string[] = [];
  let size = 0;
  for (const row of rows) {
    if (batch.length > 0 && (batch.length === FILL_READ_ROWS || size + row.size > FILL_READ_CHARS)) {
      batches.push(batch);
      batch = [];
      size = 0;
    }
    batch.push(row.doc_id);
    size += row.size;
  }
  if (batch.length > 0) batches.push(batch);
  return batches;
}

async function fillImageCache(db: SqlDatabase, accountId: string): Promise<void> {
  if ((await readMeta(db, accountId, REMOTE_IMAGE_CACHE_MANUAL_KEY)) === '1' || isImageCacheFull(accountId)) return;
  if ((await cachedBytes(db, accountId)) >= DESKTOP_REMOTE_IMAGE_CACHE_LIMIT_BYTES - IMAGE_UPLOAD_MAX_BYTES) return;
  for (const batch of await fillBatches(db, accountId)) {
    const rows = await db.select<{ content: string; cover_image_source: string }>(
      `SELECT content, cover_image_source FROM offline_documents
       WHERE account_id = $1 AND doc_id IN (${batch.map((_, i) => `$${i + 2}`).join(', ')}) ORDER BY doc_id`,
      [accountId, ...batch],
    );
    for (const row of rows) await cacheImagesOf(accountId, row.content, row.cover_image_source);
  }
}

/** The local library: images no document refers to any more, unless recent. */
async function cleanupLocalLibraryImages(db: SqlDatabase, accountId: string): Promise<void> {
  const key = localModeKeyFor();
  const referenced = new Set<string>();
  const rows = await db.select<{ content: string; cover_image_source: string; title: string }>(
    'SELECT title, content, cover_image_source FROM offline_documents WHERE account_id = $1',
    [accountId],
  );
  // A document that cannot be opened may refer to any image: stop without deleting.
  for (const row of rows) {
    const opened = await openDocumentRow(accountId, row, key);
    for (const source of [...extractImageReferences(opened.content), opened.cover_image_source]) {
      const id = parseLocalImageSource(source);
      if (id) referenced.add(id);
    }
  }
  const cutoff = new Date(Date.now() - IMAGE_RECENT_MS).toISOString();
  const images = await db.select<{ image_id: string }>(
    'SELECT image_id FROM offline_images WHERE account_id = $1 AND created_at < $2',
    [accountId, cutoff],
  );
  for (const { image_id } of images) {
    if (referenced.has(image_id)) continue;
    await db.execute('DELETE FROM offline_images WHERE account_id = $1 AND image_id = $2 AND created_at < $3', [accountId, image_id, cutoff]);
  }
}

/** Deletes old cached copies no document refers to, and releases their keys on the service. */
export async function cleanupCachedImages(accountId: string): Promise<void> {
  const db = await openOfflineDatabase();
  if (isLocalModeAccount(accountId)) return cleanupLocalLibraryImages(db, accountId);
  const cutoff = new Date(Date.now() - IMAGE_RECENT_MS).toISOString();
  // An unreadable creation time sorts as text and counts as recent only when it is not an ISO time before the cutoff.
  const unreferenced = `account_id = $1 AND is_local_origin = 0 AND created_at < $2 AND created_at GLOB '[0-9][0-9][0-9][0-9]-*'
    AND NOT ${documentRefersToImageSql(null)}`;
  const candidates = await db.select<{ image_id: string; object_key: string | null }>(
    `SELECT image_id, object_key FROM offline_images WHERE ${unreferenced}`,
    [accountId, cutoff],
  );
  const keys: string[] = [];
  for (const candidate of candidates) {
    const { rowsAffected } = await db.execute(`DELETE FROM offline_images WHERE ${unreferenced} AND image_id = $3`, [
      accountId,
      cutoff,
      candidate.image_id,
    ]);
    if (rowsAffected > 0 && candidate.object_key) keys.push(candidate.object_key);
  }
  if (keys.length === 0) return;
  await requestJson('/api/storage/release-images', { method: 'POST', body: { keys }, headers: { 'X-Vantrel-Import-Owner': accountId } });
  clearImageCacheFull(accountId);
}

const STAGES: ReadonlyArray<[name: string, run: (db: SqlDatabase, accountId: string) => Promise<void>]> = [
  ['cache', fillImageCache],
  ['cleanup', (_db, accountId) => cleanupCachedImages(accountId)],
];

/** The maintenance step of a full cycle: fill, then clean up; failures wait with a growing delay. */
export async function runImageMaintenance(accountId: string): Promise<void> {
  const db = await openOfflineDatabase();
  const previous = parseMaintenanceState(await readMeta(db, accountId, IMAGE_MAINTENANCE_STATE_KEY));
  if (previous && Date.parse(previous.nextRetryAt) > Date.now()) return;
  const errors: Record<string, string> = {};
  for (const [name, run] of STAGES) {
    try {
      await run(db, accountId);
    } catch (failure) {
      errors[name] = failureCode(failure);
    }
  }
  const stages = Object.keys(errors);
  if (stages.length === 0) {
    await deleteMeta(db, accountId, IMAGE_MAINTENANCE_STATE_KEY);
    return;
  }
  const attempts = (previous?.attempts ?? 0) + 1;
  const now = Date.now();
  const state: ImageMaintenanceState = {
    attempts,
    stages,
    errors,
    lastFailedAt: new Date(now).toISOString(),
    nextRetryAt: new Date(now + imageMaintenanceDelayMs(attempts)).toISOString(),
  };
  await writeMeta(db, accountId, IMAGE_MAINTENANCE_STATE_KEY, JSON.stringify(state));
  console.warn('Desktop image maintenance delayed', state);
}
