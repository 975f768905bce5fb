import { ImportValidationError } from '../../transfer/documentTransferCore';
import { pageCanvas } from './canvases';
import { encodeImportedImage, ImageCompressionError, type ImageCanvas } from './encodeImportedImage';
import { COMPRESSION_LIMIT_BYTES, MAX_IMAGE_PIXELS, REENCODE_THRESHOLD_BYTES } from './imageCompressionRules';
import { readImageDimensions } from './imageDimensions';
import type { ImageWorkerRequest, ImageWorkerResult } from './imageWorkerMessages';

// Brings an imported or pasted image within the library's size limit before
// it is stored: in the image worker where it can run, else on the page thread.

export interface PreparedImage {
  file: File;
  flattenedAnimation: boolean;
}

type WorkerFactory = () => Worker;

const defaultFactory: WorkerFactory = () =>
  new Worker(new URL('./importImage.worker.ts', import.meta.url), { type: 'module', name: 'importImage.worker' });
let createWorker: WorkerFactory | null = typeof Worker === 'undefined' ? null : defaultFactory;
let pageThreadCanvas: () => ImageCanvas = pageCanvas;

interface Pending {
  resolve: (result: Extract<ImageWorkerResult, { ok: true }>) => void;
  reject: (failure: Error) => void;
}

let worker: Worker | null = null;
const pending = new Map<number, Pending>();
let nextId = 0;

/** Lets tests and benchmarks choose the worker (null: none) and the page thread's canvas. */
export function setImageCompressionPlatform(platform: { worker?: WorkerFactory | null; canvas?: () => ImageCanvas }): void {
  if (platform.worker !== undefined) {
    worker?.terminate();
    worker = null;
    createWorker = platform.worker;
  }
  if (platform.canvas) pageThreadCanvas = platform.canvas;
}

class WorkerUnavailable extends Error {}

function failAll(code: string): void {
  for (const { reject } of pending.values()) reject(new WorkerUnavailable(code));
  pending.clear();
}

function sharedWorker(): Worker | null {
  if (worker || !createWorker) return worker;
  try {
    worker = createWorker();
  } catch {
    return null;
  }
  worker.onmessage = (event: MessageEvent<ImageWorkerResult>) => {
    const answer = event.data;
    const waiting = pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id);
    if (answer.ok) waiting.resolve(answer);
    else if (answer.error === 'compression_unsupported') waiting.reject(new WorkerUnavailable(answer.error));
    else waiting.reject(new ImageCompressionError(answer.error as ImageCompressionError['code']));
  };
  worker.onerror = (event) => {
    event.preventDefault();
    worker?.terminate();
    worker = null;
    failAll('compression_worker_failed');
  };
  return worker;
}

async function inWorker(target: Worker, file: File): Promise<{ blob: Blob | null; flattenedAnimation: boolean }> {
  const id = ++nextId;
  const buffer = await file.arrayBuffer();
  const answer = await new Promise<Extract<ImageWorkerResult, { ok: true }>>((resolve, reject) => {
    pending.set(id, { resolve, reject });
    const request: ImageWorkerRequest = { id, buffer, type: file.type };
    target.postMessage(request, [buffer]);
  });
  return { blob: answer.compressed ? new Blob([answer.buffer], { type: answer.type }) : null, flattenedAnimation: answer.flattenedAnimation };
}

async function encode(file: File): Promise<{ blob: Blob | null; flattenedAnimation: boolean }> {
  const target = sharedWorker();
  if (target) {
    try {
      return await inWorker(target, file);
    } catch (failure) {
      if (!(failure instanceof WorkerUnavailable)) throw failure;
    }
  }
  return encodeImportedImage(file, pageThreadCanvas());
}

const EXTENSION_BY_TYPE: Readonly<Record<string, string>> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/gif': 'gif',
  'image/webp': 'webp',
};

/** The name of a re-encoded file: its own when the type stayed, else its stem with the new type's extension. */
function resultName(name: string, inputType: string, outputType: string): string {
  if (outputType === inputType) return name;
  const stem = name.replace(/\.[^./]*$/, '') || 'image';
  return `${stem}.${EXTENSION_BY_TYPE[outputType] ?? 'img'}`;
}

const HEADER_BYTES = 256 * 1024;

async function declaredPixels(file: File, bytes?: Uint8Array): Promise<number | null> {
  // JPEG frames usually follow the metadata closely; the whole file is read when they do not.
  const head = bytes ? bytes.subarray(0, HEADER_BYTES) : new Uint8Array(await file.slice(0, HEADER_BYTES).arrayBuffer());
  let dimensions = readImageDimensions(head);
  if (!dimensions && file.size > HEADER_BYTES) dimensions = readImageDimensions(bytes ?? new Uint8Array(await file.arrayBuffer()));
  return dimensions ? dimensions.width * dimensions.height : null;
}

/**
 * The image as it should be stored: unchanged when small enough, else
 * re-encoded (WebP and down a ladder of sizes above the limit). Fails
 * "image_too_large" when the image is beyond the pixel bound or cannot be
 * brought within the limit, "compression_failed" when it cannot be encoded.
 * A caller that holds the file's bytes passes them too, and the header is
 * read from them rather than from the file (a round trip in WebKit).
 */
export async function prepareImportedImage(file: File, bytes?: Uint8Array): Promise<PreparedImage> {
  const pixels = await declaredPixels(file, bytes);
  if (pixels !== null && pixels > MAX_IMAGE_PIXELS) throw new ImportValidationError('image_too_large', file.name);
  const unchanged = { file, flattenedAnimation: false };
  if (file.size <= REENCODE_THRESHOLD_BYTES || (file.type === 'image/gif' && file.size <= COMPRESSION_LIMIT_BYTES)) return unchanged;
  let encoded: { blob: Blob | null; flattenedAnimation: boolean };
  try {
    encoded = await encode(file);
  } catch (failure) {
    if (failure instanceof ImageCompressionError) throw new ImportValidationError(failure.code, failure.code === 'image_too_large' ? file.name : undefined);
    throw failure;
  }
  const result = encoded.blob
    ? new File([encoded.blob], resultName(file.name, file.type, encoded.blob.type), { type: encoded.blob.type, lastModified: file.lastModified })
    : file;
  if (result.size > COMPRESSION_LIMIT_BYTES) throw new ImportValidationError('image_too_large', file.name);
  return { file: result, flattenedAnimation: encoded.blob ? encoded.flattenedAnimation : false };
}
