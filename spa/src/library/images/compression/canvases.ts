import { ImageCompressionError, type DecodedImage, type ImageCanvas } from './encodeImportedImage';

// The canvases behind image re-encoding: an offscreen one in the worker, a
// document canvas on the page thread.

function bitmapImage(bitmap: ImageBitmap, encodeCanvas: (width: number, height: number, draw: (context: CanvasDrawing) => void, type: string, quality?: number) => Promise<Blob>): DecodedImage {
  return {
    width: bitmap.width,
    height: bitmap.height,
    encode: (width, height, type, quality) =>
      encodeCanvas(width, height, (context) => context.drawImage(bitmap, 0, 0, width, height), type, quality),
    close: () => bitmap.close(),
  };
}

interface CanvasDrawing {
  drawImage(image: CanvasImageSource, dx: number, dy: number, dw: number, dh: number): void;
  imageSmoothingQuality: ImageSmoothingQuality;
  imageSmoothingEnabled: boolean;
}

function prepare(context: CanvasDrawing | null): CanvasDrawing {
  if (!context) throw new ImageCompressionError('compression_failed');
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  return context;
}

const decodeBitmap = (image: Blob) => createImageBitmap(image, { imageOrientation: 'from-image' });

/** The worker's canvas; null where the worker has no offscreen canvas or bitmap decoding. */
export function offscreenCanvas(): ImageCanvas | null {
  if (typeof OffscreenCanvas === 'undefined' || typeof createImageBitmap === 'undefined') return null;
  return {
    decode: async (image) =>
      bitmapImage(await decodeBitmap(image), async (width, height, draw, type, quality) => {
        const canvas = new OffscreenCanvas(width, height);
        draw(prepare(canvas.getContext('2d')));
        return canvas.convertToBlob(quality === undefined ? { type } : { type, quality });
      }),
  };
}

function documentCanvasBlob(width: number, height: number, draw: (context: CanvasDrawing) => void, type: string, quality?: number): Promise<Blob> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  draw(prepare(canvas.getContext('2d')));
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new ImageCompressionError('compression_failed'))), type, quality);
  });
}

async function decodeElement(image: Blob): Promise<DecodedImage> {
  const url = URL.createObjectURL(image);
  try {
    const element = new Image();
    element.decoding = 'async';
    element.src = url;
    await element.decode();
    return {
      width: element.naturalWidth,
      height: element.naturalHeight,
      encode: (width, height, type, quality) =>
        documentCanvasBlob(width, height, (context) => context.drawImage(element, 0, 0, width, height), type, quality),
      close: () => undefined,
    };
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** The page thread's canvas: bitmap decoding where it exists, else an image element. */
export function pageCanvas(): ImageCanvas {
  return {
    decode: async (image) =>
      typeof createImageBitmap === 'undefined' ? decodeElement(image) : bitmapImage(await decodeBitmap(image), documentCanvasBlob),
  };
}
