import type Database from 'better-sqlite3';
import { createHash } from 'node:crypto';
import type { IncomingMessage } from 'node:http';
import { HttpError } from './http.js';

// Hosted images: stored under a key made of the owner and the lower-case hex
// hash of the bytes, so the same image uploaded twice is one object.

export const IMAGE_MAX_BYTES = 10 * 1024 * 1024;
const EXTENSIONS: Record<string, string> = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp' };

export interface ImageRow {
  key: string;
  owner: string;
  content_type: string;
  bytes: Buffer;
}

export async function readImageBody(request: IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of request) {
    size += (chunk as Buffer).length;
    if (size > IMAGE_MAX_BYTES) throw new HttpError(413, 'image_too_large', 'Image exceeds the size limit');
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks);
}

export function createImageStore(db: Database.Database) {
  db.exec(`CREATE TABLE IF NOT EXISTS images (
    key TEXT PRIMARY KEY, owner TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, content_type TEXT NOT NULL, bytes BLOB NOT NULL
  )`);
  return {
    store(owner: string, contentType: string, bytes: Buffer): ImageRow {
      const extension = EXTENSIONS[contentType];
      if (!extension || bytes.length === 0) throw new HttpError(415, 'image_type_unsupported', 'Unsupported image type');
      const key = `u/${owner}/${createHash('sha256').update(bytes).digest('hex')}.${extension}`;
      db.prepare('INSERT OR IGNORE INTO images (key, owner, content_type, bytes) VALUES (?, ?, ?, ?)').run(key, owner, contentType, bytes);
      return { key, owner, content_type: contentType, bytes };
    },
    get(key: string): ImageRow | undefined {
      return db.prepare('SELECT * FROM images WHERE key = ?').get(key) as ImageRow | undefined;
    },
    keys(owner: string): string[] {
      return (db.prepare('SELECT key FROM images WHERE owner = ? ORDER BY key').all(owner) as Array<{ key: string }>).map((row) => row.key);
    },
  };
}

export type ImageStore = ReturnType<typeof createImageStore>;
