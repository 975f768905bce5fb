import { isDesktopApp } from '../../desktop/bridge';
import { ApiError, readApiError } from '../apiError';
import { apiJson, jsonRequest } from '../apiJson';
import { loadDesktopStore, requireStoreFunction, isLocalModeSelected, type UploadedImage } from '../desktopStore';
import { fetchAppResource } from '../fetchAppResource';
import { importOwnerHeaders, rethrowImportAccountChanged } from '../importOwner';
import { isLocalImageUrl } from '../localImages';
import { prepareImportedImage } from '../../../library/images/compression/prepareImportedImage';
import { IMAGE_UPLOAD_MAX_BYTES } from '../../../library/images/imageTypes';
import { ImportValidationError } from '../../../library/transfer/documentTransferCore';

export type { UploadedImage };

const UPLOADABLE_TYPES: readonly string[] = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];
export type ImagePurpose = 'persistent' | (string & {});

export function isUploadableImage(file: { type: string }): boolean {
  return UPLOADABLE_TYPES.includes(file.type);
}

export interface UploadImageOptions {
  purpose?: ImagePurpose;
  owner?: string;
}

async function uploadToService(file: Blob, purpose: string, owner?: string): Promise<UploadedImage> {
  const response = await fetchAppResource('/api/images', {
    method: 'POST',
    body: file,
    credentials: 'include',
    headers: { 'Content-Type': file.type, 'X-Vantrel-Image-Purpose': purpose, ...importOwnerHeaders(owner) },
  });
  if (!response.ok) throw await readApiError(response);
  const answer = (await response.json()) as { image: UploadedImage };
  return answer.image;
}

const isImageTooLarge = (error: unknown) =>
  (error instanceof ImportValidationError && error.reason === 'image_too_large') || (error instanceof Error && error.message === 'image_too_large');

/** An image above the storage limit, re-encoded to fit; smaller ones as they are. */
async function withinStorageLimit(file: Blob): Promise<{ file: Blob; flattenedAnimation: boolean }> {
  if (file.size <= IMAGE_UPLOAD_MAX_BYTES) return { file, flattenedAnimation: false };
  const named = file instanceof File ? file : new File([file], 'image', { type: file.type });
  return prepareImportedImage(named);
}

async function storeLocally(file: Blob, owner?: string): Promise<UploadedImage> {
  const store = await loadDesktopStore();
  try {
    const prepared = await withinStorageLimit(file);
    const stored = await requireStoreFunction(store, 'desktopStoreLocalImage')(prepared.file, owner);
    return prepared.flattenedAnimation ? { ...stored, flattenedAnimation: true } : stored;
  } catch (error) {
    if (isImageTooLarge(error)) throw new ApiError(413, 'Image is too large', { code: 'image_too_large' });
    return rethrowImportAccountChanged(error);
  }
}

/** Stores an image: on the service in a browser, on this computer in the shell (persistent images). */
export async function uploadImage(file: Blob, options: UploadImageOptions = {}): Promise<UploadedImage> {
  if (!isUploadableImage(file)) {
    throw new ApiError(415, 'Unsupported image type', { code: 'image_type_unsupported' });
  }
  const purpose = options.purpose ?? 'persistent';
  if (isDesktopApp() && purpose === 'persistent') return storeLocally(file, options.owner);
  return uploadToService(file, purpose, options.owner);
}

export async function releaseUnusedImages(keys: string[], owner?: string): Promise<{ queued: number }> {
  let remoteKeys = keys;
  if (isDesktopApp()) {
    const localKeys = keys.filter(isLocalImageUrl);
    remoteKeys = keys.filter((key) => !isLocalImageUrl(key));
    if (localKeys.length > 0) {
      const store = await loadDesktopStore();
      await requireStoreFunction(store, 'desktopReleaseUnusedImages')(localKeys, owner).catch(rethrowImportAccountChanged);
    }
    if (await isLocalModeSelected()) return { queued: 0 };
  }
  if (remoteKeys.length === 0) return { queued: 0 };
  return apiJson('/api/storage/release-images', jsonRequest('POST', { keys: remoteKeys }, importOwnerHeaders(owner)));
}

export async function retainImportImages(keys: string[], owner?: string): Promise<{ missingKeys: string[]; unrecordedKeys: string[] }> {
  if (isDesktopApp()) return { missingKeys: [], unrecordedKeys: [] };
  return apiJson('/api/storage/retain-import-images', jsonRequest('POST', { keys }, importOwnerHeaders(owner)));
}

/** Has the service copy an outside image; the shell then caches it for offline use. */
export async function fetchImageToBucket(url: string): Promise<{ image: UploadedImage }> {
  const answer = await apiJson<{ image: UploadedImage }>('/api/images/fetch', jsonRequest('POST', { url }));
  if (isDesktopApp()) {
    try {
      const store = await loadDesktopStore();
      await requireStoreFunction(store, 'desktopCacheRemoteImage')(answer.image.url);
    } catch {
      // The image stays reachable on the service; only the offline copy is missing.
    }
  }
  return answer;
}

export { WECHAT_COVER_RATIO_PRESETS } from '../../../editor/document/coverRatio';

export function generateWechatCover(
  prompt: string,
  ratio: string,
  signal?: AbortSignal,
  referenceImageSource?: string,
): Promise<{ cover: { base64: string; mimeType: string } }> {
  const request = jsonRequest('POST', { prompt, ratio, referenceImageSource });
  if (signal) request.signal = signal;
  return apiJson('/api/wechat/cover/generate', request);
}
