/// <reference lib="webworker" />
import { offscreenCanvas } from './canvases';
import { encodeImportedImage, ImageCompressionError } from './encodeImportedImage';
import type { ImageWorkerRequest, ImageWorkerResult } from './imageWorkerMessages';

// Re-encodes imported images off the page thread, one request after another.

declare const self: DedicatedWorkerGlobalScope;

const canvas = offscreenCanvas();
let queue: Promise<void> = Promise.resolve();

async function answer({ id, buffer, type }: ImageWorkerRequest): Promise<void> {
  let result: ImageWorkerResult;
  try {
    if (!canvas) throw new ImageCompressionError('compression_unsupported');
    const encoded = await encodeImportedImage(new Blob([buffer], { type }), canvas);
    const output = encoded.blob ? await encoded.blob.arrayBuffer() : buffer;
    result = { id, ok: true, buffer: output, type: encoded.blob?.type ?? type, compressed: encoded.blob !== null, flattenedAnimation: encoded.flattenedAnimation };
  } catch (failure) {
    result = { id, ok: false, error: failure instanceof ImageCompressionError ? failure.code : 'compression_failed' };
  }
  self.postMessage(result, result.ok ? [result.buffer] : []);
}

self.onmessage = (event: MessageEvent<ImageWorkerRequest>) => {
  queue = queue.then(() => answer(event.data));
};
