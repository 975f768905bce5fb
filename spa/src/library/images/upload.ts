// Uploading images that exist only on this device, and switching every
// document that refers to one over to its hosted address.
import { desktopFetch } from '../../accounts/desktopFetch';
import { base64ToBytes } from '../localMode/base64';
import { openOfflineDatabase } from '../offline/database';
import { CodedError } from '../offline/errors';
import { offlineWriteQueue } from '../offline/queue';
import type { ImageRow } from '../offline/rows';
import { readErrorCode } from '../sync/requestJson';
import { extractImageReferences, runWithConcurrency } from '../transfer/documentTransferCore';
import { LOCAL_IMAGE_PREFIX, parseLocalImageSource, replaceLocalImageSources } from './imageReference';
import { DESKTOP_IMAGE_UPLOADED_EVENT } from './localImageUrls';

export const DESKTOP_IMAGE_UPLOAD_FAILED_EVENT = 'vantrel:desktop-image-upload-failed';
const UPLOADS_AT_ONCE = 3;

export class OfflineImageUploadError extends CodedError {
  constructor(code: string) {
    super(code);
    this.name = 'OfflineImageUploadError';
  }
}

function dispatch(name: string, detail: unknown): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Replaces the image's local address by its hosted one in every document of the account; answers how many changed. */
export async function rewriteDocumentsForImage(accountId: string, imageId: string, url: string): Promise<number> {
  const localURL = LOCAL_IMAGE_PREFIX + imageId;
  const db = await openOfflineDatabase();
  const { rowsAffected } = await offlineWriteQueue(() =>
    db.execute(
      `UPDATE offline_documents SET content = replace(content, $2, $3), cover_image_source = replace(cover_image_source, $2, $3),
         sync_state = CASE WHEN sync_state = 'clean' THEN 'update' ELSE sync_state END,
         change_seq = change_seq + 1, last_error = NULL
       WHERE account_id = $1 AND (instr(content, $2) > 0 OR instr(cover_image_source, $2) > 0)`,
      [accountId, localURL, url],
    ),
  );
  if (rowsAffected > 0) dispatch(DESKTOP_IMAGE_UPLOADED_EVENT, { localURL, remoteURL: url });
  return rowsAffected;
}

/** Uploads one stored image (once) and rewrites the documents; answers the hosted address. */
export async function uploadLocalImage(accountId: string, image: ImageRow): Promise<string> {
  if (image.remote_url) {
    await rewriteDocumentsForImage(accountId, image.image_id, image.remote_url);
    return image.remote_url;
  }
  const db = await openOfflineDatabase();
  const response = await desktopFetch('/api/images', {
    method: 'POST',
    body: base64ToBytes(image.base64_data),
    headers: { 'Content-Type': image.content_type, 'X-Vantrel-Image-Purpose': 'persistent' },
  });
  if (!response.ok) {
    const code = (await readErrorCode(response)) ?? 'image_upload_failed';
    await db.execute('UPDATE offline_images SET last_error = $3 WHERE account_id = $1 AND image_id = $2', [
      accountId,
      image.image_id,
      code,
    ]);
    dispatch(DESKTOP_IMAGE_UPLOAD_FAILED_EVENT, { localURL: LOCAL_IMAGE_PREFIX + image.image_id, code });
    throw new OfflineImageUploadError(code);
  }
  const { image: hosted } = (await response.json()) as { image: { key: string; url: string } };
  // Another row may hold that key already (the same picture stored twice);
  // the address is what documents need, the key stays with the first row.
  await db.execute(
    `UPDATE offline_images SET remote_url = $3, last_error = NULL,
       object_key = CASE WHEN EXISTS (SELECT 1 FROM offline_images o
         WHERE o.account_id = $1 AND o.object_key = $4 AND o.image_id <> $2) THEN object_key ELSE $4 END
     WHERE account_id = $1 AND image_id = $2`,
    [accountId, image.image_id, hosted.url, hosted.key],
  );
  await rewriteDocumentsForImage(accountId, image.image_id, hosted.url);
  return hosted.url;
}

async function readImage(accountId: string, imageId: string): Promise<ImageRow | undefined> {
  const db = await openOfflineDatabase();
  const [row] = await db.select<ImageRow>('SELECT * FROM offline_images WHERE account_id = $1 AND image_id = $2', [
    accountId,
    imageId,
  ]);
  return row;
}

async function uploadSource(accountId: string, source: string): Promise<string> {
  const image = await readImage(accountId, parseLocalImageSource(source)!);
  if (!image) throw new OfflineImageUploadError('local_image_missing');
  return uploadLocalImage(accountId, image);
}

/**
 * The text with its local image sources replaced by hosted ones. Upload
 * refusals are collected and the first is raised once every image had its
 * turn; any other failure ends the uploads at once.
 */
export async function uploadDocumentImages(accountId: string, text: string): Promise<string> {
  const sources = extractImageReferences(text).filter((source) => parseLocalImageSource(source) !== null);
  if (sources.length === 0) return text;
  const refusals: Array<OfflineImageUploadError | undefined> = [];
  const urls = await runWithConcurrency(sources, UPLOADS_AT_ONCE, async (source, index) => {
    try {
      return await uploadSource(accountId, source);
    } catch (failure) {
      if (!(failure instanceof OfflineImageUploadError)) throw failure;
      refusals[index] = failure;
      return '';
    }
  });
  const refusal = refusals.find(Boolean);
  if (refusal) throw refusal;
  return replaceLocalImageSources(
    text,
    sources.map((source, index) => [source, urls[index]] as const),
  );
}

export async function uploadCoverImage(accountId: string, source: string): Promise<string> {
  return parseLocalImageSource(source) === null ? source : uploadSource(accountId, source.trim());
}
