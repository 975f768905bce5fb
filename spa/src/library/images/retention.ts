// Before a push: every hosted image a pending document refers to must still
// exist on the service, else it is uploaded again from the local copy and the
// documents switch to the new key. After a push: own images the service now
// safely holds become ordinary cached copies.
import { desktopFetch } from '../../accounts/desktopFetch';
import { getImageHostOrigin } from '../../frame/config';
import { openOfflineDatabase } from '../offline/database';
import { errorCode } from '../offline/errors';
import { readMeta, writeMeta } from '../offline/meta';
import { offlineWriteQueue } from '../offline/queue';
import { openImageRow, type ImageRow } from '../offline/rows';
import type { SqlDatabase } from '../offline/sql';
import { requestJson } from '../sync/requestJson';
import { isRemoteStatus } from '../sync/remoteRequestError';
import { extractImageReferences, runWithConcurrency } from '../transfer/documentTransferCore';
import { hostedKeyOf } from './imageCache';
import { LOCAL_IMAGE_PREFIX, toImageProxyPath } from './imageReference';
import { OfflineImageUploadError, uploadLocalImage } from './upload';

export const PENDING_REPLACEMENT_PREFIX = 'pending-image-replacement:';
const RETENTION_BATCH = 500;
const HEAD_CHECKS_AT_ONCE = 6;
const VERIFIED_FOR_MS = 60 * 60 * 1000;
const UNAVAILABLE = 'image_upload_unavailable';

const verifiedUntil = new Map<string, number>();

/** Forgets which keys were seen on the service (tests start from nothing). */
export function forgetVerifiedImageKeys(): void {
  verifiedUntil.clear();
}

function propagates(failure: unknown): boolean {
  return isRemoteStatus(failure, 401) || errorCode(failure) === 'import_account_changed' ||
    (failure instanceof Error && failure.message === 'import_account_changed');
}

function codeOfStatus(status: number): string {
  return status === 429 ? 'too_many_requests' : UNAVAILABLE;
}

/** The account's own hosted keys in pending documents, each with the first source text that names it. */
async function pendingKeys(db: SqlDatabase, accountId: string): Promise<Map<string, string>> {
  const rows = await db.select<{ content: string; cover_image_source: string }>(
    `SELECT content, cover_image_source FROM offline_documents WHERE account_id = $1 AND sync_state IN ('create', 'update', 'conflict')`,
    [accountId],
  );
  const keys = new Map<string, string>();
  const own = `u/${accountId}/`;
  for (const row of rows) {
    for (const source of [...extractImageReferences(row.content), row.cover_image_source]) {
      const key = hostedKeyOf(source);
      if (key?.startsWith(own) && !keys.has(key)) keys.set(key, source);
    }
  }
  return keys;
}

function isKeyList(value: unknown, batch: ReadonlySet<string>): value is string[] {
  return Array.isArray(value) && value.every((key) => typeof key === 'string' && batch.has(key));
}

/** Asks the service to keep the batch; answers the missing and the unrecorded keys. */
async function retainBatch(accountId: string, batch: string[]): Promise<{ missing: string[]; unrecorded: string[] }> {
  const answer = await requestJson<{ missingKeys?: unknown; unrecordedKeys?: unknown }>('/api/storage/retain-import-images', {
    method: 'POST',
    body: { keys: batch },
    headers: { 'X-Vantrel-Import-Owner': accountId },
  });
  const asked = new Set(batch);
  const unrecorded = answer?.unrecordedKeys ?? [];
  if (!answer || !isKeyList(answer.missingKeys, asked) || !isKeyList(unrecorded, asked)) throw new Error('invalid_image_retention');
  return { missing: answer.missingKeys, unrecorded };
}

/** HEAD checks of keys the service has no record of: true when the image is gone. */
async function checkUnrecorded(accountId: string, keys: string[], sources: Map<string, string>, codes: Map<string, string>): Promise<string[]> {
  const missing: string[] = [];
  const now = Date.now();
  const due = keys.filter((key) => (verifiedUntil.get(`${accountId} ${key}`) ?? 0) <= now);
  await runWithConcurrency(due, HEAD_CHECKS_AT_ONCE, async (key) => {
    try {
      const response = await desktopFetch(toImageProxyPath(sources.get(key)!.trim(), null, getImageHostOrigin()), { method: 'HEAD' });
      if (response.ok) verifiedUntil.set(`${accountId} ${key}`, Date.now() + VERIFIED_FOR_MS);
      else if (response.status === 404) missing.push(key);
      else codes.set(key, codeOfStatus(response.status));
    } catch {
      codes.set(key, UNAVAILABLE);
    }
  });
  return missing;
}

async function imageForKey(db: SqlDatabase, accountId: string, key: string): Promise<ImageRow | undefined> {
  const [byKey] = await db.select<ImageRow>('SELECT * FROM offline_images WHERE account_id = $1 AND object_key = $2 LIMIT 1', [accountId, key]);
  if (byKey) return byKey;
  const pending = await readMeta(db, accountId, PENDING_REPLACEMENT_PREFIX + key);
  if (!pending) return undefined;
  const [named] = await db.select<ImageRow>('SELECT * FROM offline_images WHERE account_id = $1 AND image_id = $2', [accountId, pending]);
  return named;
}

/** Uploads the local copy of a vanished key as a new image and moves every live document to the new key. */
async function replaceMissingKey(db: SqlDatabase, accountId: string, key: string): Promise<string | null> {
  const image = await imageForKey(db, accountId, key);
  if (!image) return 'local_image_missing';
  await writeMeta(db, accountId, PENDING_REPLACEMENT_PREFIX + key, image.image_id);
  try {
    const opened = await openImageRow(accountId, image);
    const url = await uploadLocalImage(accountId, { ...opened, remote_url: null, object_key: null });
    const newKey = hostedKeyOf(url);
    if (!newKey) throw new Error('invalid_uploaded_image');
    await offlineWriteQueue(() =>
      db.execute(
        `UPDATE offline_documents SET content = replace(content, $2, $3), cover_image_source = replace(cover_image_source, $2, $3),
           sync_state = CASE WHEN sync_state = 'clean' THEN 'update' ELSE sync_state END,
           change_seq = change_seq + 1, last_error = NULL
         WHERE account_id = $1 AND sync_state <> 'trash' AND (instr(content, $2) > 0 OR instr(cover_image_source, $2) > 0)`,
        [accountId, key, newKey],
      ),
    );
    return null;
  } catch (failure) {
    if (propagates(failure)) throw failure;
    if (failure instanceof OfflineImageUploadError) return failure.code;
    return UNAVAILABLE;
  }
}

/** Hosted images of pending documents that are gone and could not be uploaded again, by key, with their code. */
export async function checkImageRetention(accountId: string): Promise<Map<string, string>> {
  const db = await openOfflineDatabase();
  const sources = await pendingKeys(db, accountId);
  const codes = new Map<string, string>();
  const keys = [...sources.keys()];
  const missing: string[] = [];
  const unrecorded: string[] = [];
  for (let start = 0; start < keys.length; start += RETENTION_BATCH) {
    const batch = keys.slice(start, start + RETENTION_BATCH);
    await db.execute(
      'UPDATE offline_images SET is_local_origin = 1 WHERE account_id = $1 AND object_key IN (SELECT value FROM json_each($2))',
      [accountId, JSON.stringify(batch)],
    );
    try {
      const answer = await retainBatch(accountId, batch);
      missing.push(...answer.missing);
      unrecorded.push(...answer.unrecorded);
    } catch (failure) {
      if (propagates(failure)) throw failure;
      const code = isRemoteStatus(failure, 429) ? 'too_many_requests' : errorCode(failure) === 'too_many_requests' ? 'too_many_requests' : UNAVAILABLE;
      for (const key of keys.slice(start)) codes.set(key, code);
      break;
    }
  }
  missing.push(...(await checkUnrecorded(accountId, unrecorded, sources, codes)));
  for (const key of missing) {
    const code = await replaceMissingKey(db, accountId, key);
    if (code) codes.set(key, code);
  }
  return codes;
}

/** After a push: forget finished replacements, and let images the service holds for clean documents be reclaimed. */
export async function settleImageBookkeeping(accountId: string): Promise<void> {
  const db = await openOfflineDatabase();
  const prefixLength = PENDING_REPLACEMENT_PREFIX.length;
  await db.execute(
    `DELETE FROM offline_meta WHERE account_id = $1 AND key LIKE '${PENDING_REPLACEMENT_PREFIX}%' AND NOT EXISTS (
       SELECT 1 FROM offline_documents d WHERE d.account_id = $1 AND (
         instr(d.content, substr(offline_meta.key, ${prefixLength + 1})) > 0
         OR instr(d.cover_image_source, substr(offline_meta.key, ${prefixLength + 1})) > 0
         OR instr(COALESCE(d.remote_snapshot, ''), substr(offline_meta.key, ${prefixLength + 1})) > 0))`,
    [accountId],
  );
  await db.execute(
    `UPDATE offline_images SET is_local_origin = 0
     WHERE account_id = $1 AND is_local_origin = 1 AND object_key IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM offline_meta m WHERE m.account_id = $1 AND m.key LIKE '${PENDING_REPLACEMENT_PREFIX}%'
         AND m.value = offline_images.image_id)
       AND EXISTS (SELECT 1 FROM offline_documents d WHERE d.account_id = $1 AND d.sync_state = 'clean' AND d.base_revision > 0
         AND (instr(d.content, offline_images.object_key) > 0 OR instr(d.cover_image_source, offline_images.object_key) > 0))
       AND NOT EXISTS (SELECT 1 FROM offline_documents d WHERE d.account_id = $1 AND d.sync_state IN ('create', 'update', 'conflict')
         AND (instr(d.content, offline_images.object_key) > 0 OR instr(d.cover_image_source, offline_images.object_key) > 0
           OR instr(d.content, '${LOCAL_IMAGE_PREFIX}' || offline_images.image_id) > 0
           OR instr(d.cover_image_source, '${LOCAL_IMAGE_PREFIX}' || offline_images.image_id) > 0))`,
    [accountId],
  );
}
