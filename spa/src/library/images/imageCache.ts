// Copies of hosted images kept in offline_images so documents show them
// offline. Cached rows (is_local_origin 0) are bounded per account; the
// user's own images (is_local_origin 1) share the table and are never
// reclaimed here.
import { isResponseTooLarge } from '../../accounts/desktopAuth/nativeFetch';
import { desktopFetch } from '../../accounts/desktopFetch';
import { getImageHostOrigin } from '../../frame/config';
import { bytesToBase64 } from '../localMode/base64';
import { isLocalModeAccount } from '../offline/account';
import { openOfflineDatabase } from '../offline/database';
import { codedError } from '../offline/errors';
import { writeMeta } from '../offline/meta';
import { imageCacheQueue } from '../offline/queue';
import { storeScope } from '../offline/storeScope';
import { textAsBytes, type SqlDatabase } from '../offline/sql';
import { extractImageReferences, runWithConcurrency } from '../transfer/documentTransferCore';
import { localImageSource, parseHostedImagePath, toImageProxyPath } from './imageReference';
import { IMAGE_TYPES, IMAGE_UPLOAD_MAX_BYTES } from './imageTypes';
import { joinChunks } from '../bytes';

export const DESKTOP_REMOTE_IMAGE_CACHE_LIMIT_BYTES = 536870912;
export const REMOTE_IMAGE_CACHE_MANUAL_KEY = 'remote-image-cache-manual';
export const IMAGE_MAINTENANCE_STATE_KEY = 'image-maintenance-state';
const CACHE_DOWNLOADS_AT_ONCE = 3;

const fullAccounts = new Set<string>();

export function isImageCacheFull(accountId: string): boolean {
  return fullAccounts.has(accountId);
}

export function clearImageCacheFull(accountId: string): void {
  fullAccounts.delete(accountId);
}

/** The object key of a hosted reference (proxy path or image-host address), or null. */
export function hostedKeyOf(source: string | null | undefined): string | null {
  return parseHostedImagePath(source, getImageHostOrigin());
}

/**
 * Whether any document in `states` (all when null) refers to the image row
 * `i` by key or local address, in its text, cover or stored service copy.
 */
export function documentRefersToImageSql(states: string | null, i = 'offline_images'): string {
  const fields = ['d.content', 'd.cover_image_source', "COALESCE(d.remote_snapshot, '')"];
  const refs = fields.flatMap((field) => [
    `(${i}.object_key IS NOT NULL AND instr(${field}, ${i}.object_key) > 0)`,
    `instr(${field}, 'vantrel-local-image://' || ${i}.image_id) > 0`,
  ]);
  return `EXISTS (SELECT 1 FROM offline_documents d WHERE d.account_id = ${i}.account_id
    ${states ? `AND d.sync_state IN (${states})` : ''} AND (${refs.join(' OR ')}))`;
}

export async function cachedBytes(db: SqlDatabase, accountId: string): Promise<number> {
  const [row] = await db.select<{ n: number }>(
    'SELECT COALESCE(SUM(byte_size), 0) AS n FROM offline_images WHERE account_id = $1 AND is_local_origin = 0',
    [accountId],
  );
  return Number(row.n);
}

async function rowByKey(db: SqlDatabase, accountId: string, key: string): Promise<string | null> {
  const rows = await db.select<{ image_id: string }>(
    'SELECT image_id FROM offline_images WHERE account_id = $1 AND object_key = $2 ORDER BY created_at LIMIT 1',
    [accountId, key],
  );
  return rows[0] ? localImageSource(rows[0].image_id) : null;
}

function typeFromKey(key: string): string | null {
  const extension = key.slice(key.lastIndexOf('.') + 1).toLowerCase();
  const type = extension === 'jpg' ? 'image/jpeg' : `image/${extension}`;
  return IMAGE_TYPES.includes(type) ? type : null;
}

function answerType(response: Response, key: string): string {
  const header = (response.headers.get('content-type') ?? '').split(';')[0].trim().toLowerCase();
  if (IMAGE_TYPES.includes(header)) return header;
  const fromKey = typeFromKey(key);
  if (!fromKey) throw codedError('image_type_unsupported');
  return fromKey;
}

/** Reads at most `limit` bytes; a longer (or endless) body is cut off and refused. */
export async function readBoundedBody(response: Response, limit: number): Promise<Uint8Array> {
  const reader = response.body?.getReader();
  if (!reader) return new Uint8Array(0);
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > limit) {
      await reader.cancel().catch(() => undefined);
      throw codedError('image_too_large');
    }
    chunks.push(value);
  }
  return joinChunks(chunks, size);
}

/** The local address of the cached copy of a hosted image (the source itself when it is not hosted). */
export async function cacheRemoteImage(accountId: string, source: string): Promise<string> {
  const key = hostedKeyOf(source);
  if (!key) return source;
  if (fullAccounts.has(accountId)) throw codedError('image_cache_full');
  const db = await openOfflineDatabase();
  const existing = await rowByKey(db, accountId, key);
  if (existing) return existing;
  // The shell stops reading past the bound too, so an endless answer is held by neither process.
  const response = await desktopFetch(toImageProxyPath(source.trim(), null, getImageHostOrigin()), {
    maxBodyBytes: IMAGE_UPLOAD_MAX_BYTES,
  }).catch((error: unknown) => {
    throw isResponseTooLarge(error) ? codedError('image_too_large') : error;
  });
  if (!response.ok) {
    await response.body?.cancel().catch(() => undefined);
    throw codedError(`image_cache_${response.status}`);
  }
  if (Number(response.headers.get('content-length') ?? 0) > IMAGE_UPLOAD_MAX_BYTES) {
    await response.body?.cancel().catch(() => undefined);
    throw codedError('image_too_large');
  }
  const type = answerType(response, key);
  const bytes = await readBoundedBody(response, IMAGE_UPLOAD_MAX_BYTES);
  if (bytes.byteLength === 0) throw codedError('image_too_large');
  return imageCacheQueue(async () => {
    const again = await rowByKey(db, accountId, key);
    if (again) return again;
    if ((await cachedBytes(db, accountId)) + bytes.byteLength > DESKTOP_REMOTE_IMAGE_CACHE_LIMIT_BYTES) {
      fullAccounts.add(accountId);
      throw codedError('image_cache_full');
    }
    await db.execute(
      `INSERT OR IGNORE INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, object_key, remote_url,
         created_at, is_local_origin)
       VALUES ($1, $2, $3, CAST($4 AS TEXT), $5, $6, $7, $8, 0)`,
      // The base64 text goes as raw bytes, not inside the call's JSON; it is stored as the same text.
      [accountId, crypto.randomUUID(), type, textAsBytes(bytesToBase64(bytes)), bytes.byteLength, key, source.trim(), new Date().toISOString()],
    );
    const stored = await rowByKey(db, accountId, key);
    if (!stored) throw codedError('image_cache_failed');
    return stored;
  });
}

/** Caches the hosted images a text and a cover refer to, three at a time; failures are left for the next time. */
export async function cacheReferencedImages(accountId: string, content: string, cover: string): Promise<void> {
  const sources = new Map<string, string>();
  for (const source of [...extractImageReferences(content), cover]) {
    const key = hostedKeyOf(source);
    if (key && !sources.has(key)) sources.set(key, source);
  }
  if (sources.size === 0) return;
  const db = await openOfflineDatabase();
  await runWithConcurrency([...sources], CACHE_DOWNLOADS_AT_ONCE, async ([key, source]) => {
    if (await rowByKey(db, accountId, key)) return;
    await cacheRemoteImage(accountId, source).catch(() => undefined);
  });
}

/** Starts caching a document's hosted images in the background (signed in and online only). */
export function startCachingDocumentImages(accountId: string, document: { content?: string | null; coverImageSource?: string | null }): void {
  if (isLocalModeAccount(accountId) || (typeof navigator !== 'undefined' && navigator.onLine === false)) return;
  cacheReferencedImages(accountId, document.content ?? '', document.coverImageSource ?? '').catch(() => undefined);
}

export async function desktopCacheRemoteImage(url: string): Promise<string> {
  const scope = await storeScope();
  if (scope.isLocal) throw codedError('local_mode_network_disabled');
  return cacheRemoteImage(scope.accountId, url);
}

export interface ImageCacheSummary {
  usedBytes: number;
  remoteCacheBytes: number;
  pendingLocalBytes: number;
  remoteCacheLimitBytes: number;
  maintenanceIssue: { attempts: number; stages: string[]; nextRetryAt: string } | null;
}

export interface ImageMaintenanceState {
  attempts: number;
  stages: string[];
  errors: Record<string, string>;
  lastFailedAt: string;
  nextRetryAt: string;
}

/** The stored state, or null when it lacks a valid count, stage list or retry time. */
export function parseMaintenanceState(text: string | null): ImageMaintenanceState | null {
  if (!text) return null;
  let value: Record<string, unknown>;
  try {
    const parsed: unknown = JSON.parse(text);
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
    value = parsed as Record<string, unknown>;
  } catch {
    return null;
  }
  const attempts = value.attempts;
  if (typeof attempts !== 'number' || !Number.isInteger(attempts) || attempts < 1) return null;
  if (!Array.isArray(value.stages) || typeof value.nextRetryAt !== 'string' || Number.isNaN(Date.parse(value.nextRetryAt))) return null;
  const errors = value.errors && typeof value.errors === 'object' && !Array.isArray(value.errors) ? (value.errors as Record<string, string>) : {};
  return {
    attempts,
    stages: value.stages.filter((stage): stage is string => typeof stage === 'string'),
    errors,
    lastFailedAt: typeof value.lastFailedAt === 'string' ? value.lastFailedAt : '',
    nextRetryAt: value.nextRetryAt,
  };
}

async function cacheSummary(db: SqlDatabase, accountId: string): Promise<ImageCacheSummary> {
  const [sums] = await db.select<{ used: number; remote: number; local: number; state: string | null }>(
    `SELECT COALESCE(SUM(byte_size), 0) AS used,
       COALESCE(SUM(CASE WHEN is_local_origin = 0 THEN byte_size ELSE 0 END), 0) AS remote,
       COALESCE(SUM(CASE WHEN is_local_origin = 1 THEN byte_size ELSE 0 END), 0) AS local,
       (SELECT value FROM offline_meta WHERE account_id = $1 AND key = $2) AS state
     FROM offline_images WHERE account_id = $1`,
    [accountId, IMAGE_MAINTENANCE_STATE_KEY],
  );
  const state = parseMaintenanceState(sums.state);
  return {
    usedBytes: Number(sums.used),
    remoteCacheBytes: Number(sums.remote),
    pendingLocalBytes: Number(sums.local),
    remoteCacheLimitBytes: DESKTOP_REMOTE_IMAGE_CACHE_LIMIT_BYTES,
    maintenanceIssue: state && { attempts: state.attempts, stages: state.stages, nextRetryAt: state.nextRetryAt },
  };
}

export async function desktopImageCacheSummary(): Promise<ImageCacheSummary> {
  const scope = await storeScope();
  return cacheSummary(scope.db, scope.accountId);
}

/** Empties the cache of everything no pending document needs, and stops filling it automatically. */
export async function desktopClearRemoteImageCache(): Promise<ImageCacheSummary> {
  const scope = await storeScope();
  return imageCacheQueue(async () => {
    await scope.db.execute(
      `DELETE FROM offline_images WHERE account_id = $1 AND is_local_origin = 0
         AND NOT ${documentRefersToImageSql("'create', 'update', 'conflict'")}`,
      [scope.accountId],
    );
    await writeMeta(scope.db, scope.accountId, REMOTE_IMAGE_CACHE_MANUAL_KEY, '1');
    clearImageCacheFull(scope.accountId);
    return cacheSummary(scope.db, scope.accountId);
  });
}
