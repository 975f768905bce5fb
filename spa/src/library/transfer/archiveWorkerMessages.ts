// What the page and the archive worker say to each other.

export interface ArchiveWorkerRequest {
  /** The archive's bytes, transferred. */
  buffer: ArrayBuffer;
  remainingFiles: number;
  remainingBytes: number;
}

export type ArchiveWorkerResult =
  | { ok: true; entries: Array<[path: string, bytes: ArrayBuffer]> }
  | { ok: false; error: string; reason?: string; filename?: string };
