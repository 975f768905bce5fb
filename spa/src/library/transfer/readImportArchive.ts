import { ImportValidationError } from './documentTransferCore';
import type { ArchiveWorkerRequest, ArchiveWorkerResult } from './archiveWorkerMessages';
import { unzipImportArchive, type ArchiveBudget, type ArchiveEntry } from './unzipImportArchive';

// Unzips an import archive in its worker, or on the page thread where no
// worker can be had.

type WorkerFactory = () => Worker;

const defaultFactory: WorkerFactory = () =>
  new Worker(new URL('./importArchive.worker.ts', import.meta.url), { type: 'module', name: 'importArchive.worker' });
let createWorker: WorkerFactory | null = typeof Worker === 'undefined' ? null : defaultFactory;

/** Lets tests and benchmarks choose how the worker is made (null: no worker). */
export function setArchiveWorkerFactory(factory: WorkerFactory | null): void {
  createWorker = factory;
}

class WorkerUnusable extends Error {}

function failureOf(answer: Extract<ArchiveWorkerResult, { ok: false }>): Error {
  return answer.reason ? new ImportValidationError(answer.reason, answer.filename) : new ImportValidationError(answer.error || 'archive_failed');
}

function inWorker(factory: WorkerFactory, archive: ArrayBuffer, budget: ArchiveBudget): Promise<ArchiveEntry[]> {
  let worker: Worker;
  try {
    worker = factory();
  } catch {
    return Promise.reject(new WorkerUnusable());
  }
  return new Promise<ArchiveEntry[]>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<ArchiveWorkerResult>) => {
      worker.terminate();
      const answer = event.data;
      if (answer.ok) resolve(answer.entries.map(([path, bytes]) => [path, new Uint8Array(bytes)]));
      else reject(failureOf(answer));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      reject(new WorkerUnusable());
    };
    const request: ArchiveWorkerRequest = { buffer: archive, ...budget };
    worker.postMessage(request, [archive]);
  });
}

/**
 * The manifest, Markdown and image entries of an archive file within the
 * remaining budgets; unzipped in the archive worker when one can be started,
 * else (no workers, the worker fails to start or reports an error) here.
 */
export async function readImportArchive(file: Blob, budget: ArchiveBudget): Promise<ArchiveEntry[]> {
  if (createWorker) {
    try {
      return await inWorker(createWorker, await file.arrayBuffer(), budget);
    } catch (failure) {
      if (!(failure instanceof WorkerUnusable)) throw failure;
    }
  }
  // The worker took the first copy of the bytes; the file still has them.
  return unzipImportArchive(new Uint8Array(await file.arrayBuffer()), budget);
}
