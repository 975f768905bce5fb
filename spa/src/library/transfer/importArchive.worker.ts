/// <reference lib="webworker" />
import { ImportValidationError } from './documentTransferCore';
import type { ArchiveWorkerRequest, ArchiveWorkerResult } from './archiveWorkerMessages';
import { unzipImportArchive } from './unzipImportArchive';

// Unzips an import archive off the page thread; the archive comes in and the
// entries go back as transferred buffers.

declare const self: DedicatedWorkerGlobalScope;

self.onmessage = (event: MessageEvent<ArchiveWorkerRequest>) => {
  const { buffer, remainingFiles, remainingBytes } = event.data;
  let answer: ArchiveWorkerResult;
  let transfer: ArrayBuffer[] = [];
  try {
    const entries = unzipImportArchive(new Uint8Array(buffer), { remainingFiles, remainingBytes });
    answer = { ok: true, entries: entries.map(([path, bytes]) => [path, bytes.buffer as ArrayBuffer]) };
    transfer = answer.entries.map(([, bytes]) => bytes);
  } catch (failure) {
    answer = failure instanceof ImportValidationError
      ? { ok: false, error: failure.message, reason: failure.reason, ...(failure.filename !== undefined ? { filename: failure.filename } : {}) }
      : { ok: false, error: 'archive_failed' };
  }
  self.postMessage(answer, transfer);
};
