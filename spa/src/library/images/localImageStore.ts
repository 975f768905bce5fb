// Images the user pasted or inserted in the shell, kept in the offline
// database so writing works without the network.
import { getImageHostOrigin } from '../../frame/config';
import { bytesToBase64 } from '../localMode/base64';
import { codedError } from '../offline/errors';
import { offlineWriteQueue } from '../offline/queue';
import { openDocumentRow, openImageRow, sealForAccount, type DocumentRow, type ImageRow } from '../offline/rows';
import { textAsBytes } from '../offline/sql';
import { nowIso, storeScope, type StoreScope } from '../offline/storeScope';
import { extractImageReferences } from '../transfer/documentTransferCore';
import { isExternalUrl, localImageSource, parseHostedImagePath, parseLocalImageSource } from './imageReference';
import { IMAGE_RECENT_MS, IMAGE_UPLOAD_MAX_BYTES, imageDataUrl, isStoredImageType } from './imageTypes';

export interface StoredLocalImage {
  key: string;
  url: string;
  size: number;
  contentType: string;
}

export async function desktopStoreLocalImage(file: Blob, owner?: string): Promise<StoredLocalImage> {
  const scope = await storeScope(owner);
  if (!isStoredImageType(file.type) || file.size === 0) throw codedError('image_type_unsupported');
  if (file.size > IMAGE_UPLOAD_MAX_BYTES) throw codedError('image_too_large');
  const imageId = crypto.randomUUID();
  const data = await sealForAccount(scope.accountId, bytesToBase64(new Uint8Array(await file.arrayBuffer())));
  await scope.db.execute(
    `INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, object_key, remote_url,
       created_at, last_error, is_local_origin)
     VALUES ($1, $2, $3, CAST($4 AS TEXT), $5, NULL, NULL, $6, NULL, 1)`,
    [scope.accountId, imageId, file.type, textAsBytes(data), file.size, nowIso()],
  );
  const url = localImageSource(imageId);
  return { key: url, url, size: file.size, contentType: file.type };
}

type ImageData = Pick<ImageRow, 'content_type' | 'base64_data'>;

async function dataUrlOf(scope: StoreScope, rows: ImageData[]): Promise<string | null> {
  if (!rows[0]) return null;
  const row = await openImageRow(scope.accountId, rows[0]);
  return imageDataUrl(row.content_type, row.base64_data);
}

/** A displayable address for an image source, decoded from storage where possible; null when there is none. */
export async function desktopResolveImageSource(source: string): Promise<string | null> {
  const scope = await storeScope();
  const localId = parseLocalImageSource(source);
  if (localId) {
    const rows = await scope.db.select<ImageData>(
      'SELECT content_type, base64_data FROM offline_images WHERE account_id = $1 AND image_id = $2',
      [scope.accountId, localId],
    );
    return dataUrlOf(scope, rows);
  }
  const key = parseHostedImagePath(source, getImageHostOrigin());
  if (key) {
    const rows = await scope.db.select<ImageData>(
      'SELECT content_type, base64_data FROM offline_images WHERE account_id = $1 AND object_key = $2',
      [scope.accountId, key],
    );
    if (rows[0]) return dataUrlOf(scope, rows);
    return scope.isLocal ? null : source;
  }
  return scope.isLocal && isExternalUrl(source) ? null : source;
}

/** The upload error stored for an image source, or null. */
export async function desktopImageSyncError(source: string): Promise<string | null> {
  const scope = await storeScope();
  const localId = parseLocalImageSource(source);
  const key = localId ? null : parseHostedImagePath(source, getImageHostOrigin());
  if (!localId && !key) return null;
  const rows = await scope.db.select<Pick<ImageRow, 'last_error'>>(
    `SELECT last_error FROM offline_images WHERE account_id = $1 AND ${localId ? 'image_id' : 'object_key'} = $2`,
    [scope.accountId, localId ?? key],
  );
  return rows[0]?.last_error ?? null;
}

/** Every image source the local library's documents refer to; a document that cannot be opened fails the whole answer. */
async function localLibraryReferences(scope: StoreScope): Promise<Set<string>> {
  const rows = await scope.db.select<Pick<DocumentRow, 'content' | 'cover_image_source'>>(
    'SELECT content, cover_image_source FROM offline_documents WHERE account_id = $1',
    [scope.accountId],
  );
  const references = new Set<string>();
  for (const row of rows) {
    const opened = await openDocumentRow(scope.accountId, row);
    for (const source of [...extractImageReferences(opened.content), opened.cover_image_source]) {
      const id = parseLocalImageSource(source);
      if (id) references.add(id);
    }
  }
  return references;
}

/**
 * Deletes the given local images that are older than a few minutes and that
 * no document of the account refers to any more.
 */
export async function desktopReleaseUnusedImages(sources: string[], owner?: string): Promise<{ deleted: number }> {
  const scope = await storeScope(owner);
  const ids = [...new Set(sources.map(parseLocalImageSource).filter((id): id is string => id !== null))];
  if (ids.length === 0) return { deleted: 0 };
  const cutoff = new Date(Date.now() - IMAGE_RECENT_MS).toISOString();
  return offlineWriteQueue(async () => {
    let deleted = 0;
    if (scope.isLocal) {
      const referenced = await localLibraryReferences(scope);
      for (const id of ids.filter((candidate) => !referenced.has(candidate))) {
        const result = await scope.db.execute(
          'DELETE FROM offline_images WHERE account_id = $1 AND image_id = $2 AND created_at < $3',
          [scope.accountId, id, cutoff],
        );
        deleted += result.rowsAffected;
      }
      return { deleted };
    }
    for (const id of ids) {
      // The reference test and the deletion are one statement, so a save cannot slip between them.
      const result = await scope.db.execute(
        `DELETE FROM offline_images WHERE account_id = $1 AND image_id = $2 AND created_at < $3
           AND NOT EXISTS (SELECT 1 FROM offline_documents d WHERE d.account_id = $1 AND (
             instr(d.content, $4) > 0 OR instr(d.cover_image_source, $4) > 0 OR instr(COALESCE(d.remote_snapshot, ''), $4) > 0
             OR (offline_images.object_key IS NOT NULL AND (instr(d.content, offline_images.object_key) > 0
               OR instr(d.cover_image_source, offline_images.object_key) > 0
               OR instr(COALESCE(d.remote_snapshot, ''), offline_images.object_key) > 0))))`,
        [scope.accountId, id, cutoff, localImageSource(id)],
      );
      deleted += result.rowsAffected;
    }
    return { deleted };
  });
}
