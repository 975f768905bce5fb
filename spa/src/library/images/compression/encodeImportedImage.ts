import {
  ACCEPTANCE_RATIO,
  COMPRESSION_LIMIT_BYTES,
  DEFAULT_QUALITY,
  FIRST_STEP_MAX_DIMENSION,
  ladderSteps,
  MAX_IMAGE_PIXELS,
  REENCODE_THRESHOLD_BYTES,
  stepSize,
} from './imageCompressionRules';

// The re-encoding of one imported image, the same in the image worker and on
// the page thread; only the canvas behind `ImageCanvas` differs.

export interface DecodedImage {
  readonly width: number;
  readonly height: number;
  /** Draws the image at the size and encodes it; answers the bytes with the type the encoder really produced. */
  encode(width: number, height: number, type: string, quality: number | undefined): Promise<Blob>;
  close(): void;
}

export interface ImageCanvas {
  /** Decodes the image honouring its orientation metadata. */
  decode(image: Blob): Promise<DecodedImage>;
}

export interface EncodedImage {
  /** The new encoding, or null when the input stays as it is. */
  blob: Blob | null;
  flattenedAnimation: boolean;
}

/** Failures that reach the caller as the import's reasons. */
export class ImageCompressionError extends Error {
  constructor(readonly code: 'image_too_large' | 'compression_failed' | 'compression_unsupported') {
    super(code);
    this.name = 'ImageCompressionError';
  }
}

async function encodeStep(image: DecodedImage, width: number, height: number, type: string, quality: number): Promise<Blob> {
  let blob: Blob;
  try {
    blob = await image.encode(width, height, type, type === 'image/png' ? undefined : quality);
  } catch {
    throw new ImageCompressionError('compression_failed');
  }
  if (!blob || blob.size === 0) throw new ImageCompressionError('compression_failed');
  return blob;
}

export async function encodeImportedImage(input: Blob, canvas: ImageCanvas): Promise<EncodedImage> {
  const image = await canvas.decode(input).catch((failure: unknown) => {
    throw failure instanceof ImageCompressionError ? failure : new ImageCompressionError('compression_failed');
  });
  try {
    const { width, height } = image;
    if (width * height > MAX_IMAGE_PIXELS) throw new ImageCompressionError('image_too_large');
    const isGif = input.type === 'image/gif';
    const first = stepSize(width, height, FIRST_STEP_MAX_DIMENSION);
    const scaledDown = first.width !== width || first.height !== height;
    const encodeNeeded = !isGif && (input.size > REENCODE_THRESHOLD_BYTES || scaledDown);
    const overLimit = input.size > COMPRESSION_LIMIT_BYTES;
    if (!encodeNeeded && !overLimit) return { blob: null, flattenedAnimation: false };
    const targetType = overLimit ? 'image/webp' : input.type;
    const steps = overLimit ? ladderSteps(width, height) : [{ ...first, quality: DEFAULT_QUALITY }];
    for (const step of steps) {
      const blob = await encodeStep(image, step.width, step.height, targetType, step.quality);
      if (overLimit && blob.size > COMPRESSION_LIMIT_BYTES) continue;
      const kept = blob.size <= COMPRESSION_LIMIT_BYTES && (overLimit || blob.size <= ACCEPTANCE_RATIO * input.size);
      if (!kept) return { blob: null, flattenedAnimation: false };
      const typed = blob.type ? blob : new Blob([blob], { type: targetType });
      return { blob: typed, flattenedAnimation: isGif && overLimit };
    }
    throw new ImageCompressionError('image_too_large');
  } finally {
    image.close();
  }
}
