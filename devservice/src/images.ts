import { createHash } from 'node:crypto';
import type { IncomingMessage } from 'node:http';
import { HttpError } from './http.js';

// Images of the stand-in: stored per owner under an object key
// "u/{owner}/{hash}.{ext}" and served at a URL ending in that key.

export const MAX_IMAGE_BYTES = 10 * 1024 * 1024;

const EXTENSIONS: Record<string, string> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/gif': 'gif',
  'image/webp': 'webp',
};

export interface StoredImageRow {
  key: string;
  owner: string;
  content_type: string;
  bytes: Buffer;
}

/** The media type without parameters, when it is one the image store keeps. */
export function imageTypeOf(header: string | null | undefined): string {
  const type = (header ?? '').split(';')[0].trim().toLowerCase();
  if (!EXTENSIONS[type]) throw new HttpError(415, 'image_type_unsupported', 'Unsupported image type');
  return type;
}

export function imageKey(owner: string, type: string, bytes: Buffer): string {
  const hash = createHash('sha256').update(bytes).digest('hex').slice(0, 32);
  return `u/${owner}/${hash}.${EXTENSIONS[type]}`;
}

export async function readImageBody(request: IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of request) {
    size += (chunk as Buffer).length;
    if (size > MAX_IMAGE_BYTES) throw new HttpError(413, 'image_too_large', 'Image is too large');
    chunks.push(chunk as Buffer);
  }
  if (size === 0) throw new HttpError(400, 'bad_request', 'The image is empty');
  return Buffer.concat(chunks);
}

/** Downloads an outside image for the store: http and https only, bounded in size and time. */
export async function fetchOutsideImage(address: unknown): Promise<{ type: string; bytes: Buffer }> {
  let url: URL;
  try {
    url = new URL(String(address));
  } catch {
    throw new HttpError(400, 'invalid_url', 'The image address is invalid');
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new HttpError(400, 'invalid_url', 'The image address is invalid');
  let response: Response;
  try {
    response = await fetch(url, { redirect: 'follow', signal: AbortSignal.timeout(10_000) });
  } catch {
    throw new HttpError(502, 'image_fetch_failed', 'The image could not be fetched');
  }
  if (!response.ok) throw new HttpError(502, 'image_fetch_failed', 'The image could not be fetched');
  const type = imageTypeOf(response.headers.get('content-type'));
  const bytes = Buffer.from(await response.arrayBuffer());
  if (bytes.length > MAX_IMAGE_BYTES) throw new HttpError(413, 'image_too_large', 'Image is too large');
  if (bytes.length === 0) throw new HttpError(502, 'image_fetch_failed', 'The image could not be fetched');
  return { type, bytes };
}
