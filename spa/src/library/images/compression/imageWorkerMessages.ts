// What the page and the image worker say to each other.

export interface ImageWorkerRequest {
  id: number;
  /** The file's bytes, transferred. */
  buffer: ArrayBuffer;
  type: string;
}

export type ImageWorkerResult =
  | { id: number; ok: true; buffer: ArrayBuffer; type: string; compressed: boolean; flattenedAnimation: boolean }
  | { id: number; ok: false; error: string };
