import { imageMimeType, sniffImageType, type SniffedImageType } from './exportImages';

// Decoding images in the page: their natural size, and WebP redrawn as PNG for
// the formats that cannot hold WebP.

export interface ImageSize {
  width: number;
  height: number;
}

async function decode(bytes: Uint8Array, type: SniffedImageType): Promise<ImageBitmap | null> {
  try {
    return await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: imageMimeType(type) }));
  } catch {
    return null;
  }
}

/** The natural size; null when the image cannot be decoded. */
export async function imageSize(bytes: Uint8Array, type: SniffedImageType): Promise<ImageSize | null> {
  const bitmap = await decode(bytes, type);
  if (!bitmap) return null;
  const size = { width: bitmap.width, height: bitmap.height };
  bitmap.close();
  return size;
}

/**
 * The WebP image redrawn as PNG, or null. A canvas may hand back another type
 * than asked for, so the produced bytes are checked before they are labelled.
 */
export async function webpAsPng(bytes: Uint8Array): Promise<Uint8Array | null> {
  const bitmap = await decode(bytes, 'webp');
  if (!bitmap) return null;
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    if (!context) return null;
    context.drawImage(bitmap, 0, 0);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!blob) return null;
    const png = new Uint8Array(await blob.arrayBuffer());
    return sniffImageType(png) === 'png' ? png : null;
  } catch {
    return null;
  } finally {
    bitmap.close();
  }
}
