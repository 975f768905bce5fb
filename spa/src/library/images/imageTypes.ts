// The image types the library stores, uploads and caches, and their size limit.

export const IMAGE_TYPES: readonly string[] = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];
export const IMAGE_UPLOAD_MAX_BYTES = 10 * 1024 * 1024;
/** An image younger than this may still be referenced by an unsaved editor. */
export const IMAGE_RECENT_MS = 10 * 60 * 1000;

export function isStoredImageType(type: string): boolean {
  return IMAGE_TYPES.includes(type);
}

/** A data: URL of stored base64 bytes; null for a type the page must not render from storage. */
export function imageDataUrl(contentType: string, base64: string): string | null {
  return isStoredImageType(contentType) ? `data:${contentType};base64,${base64}` : null;
}
