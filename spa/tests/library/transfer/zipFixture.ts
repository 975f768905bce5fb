// Writes ZIP archives for tests and benchmarks, including ones that lie:
// declared sizes, links, names with NUL and ZIP64 sizes are the caller's.
import { Deflate, deflateSync } from 'fflate';

export interface FixtureEntry {
  name: string;
  /** The bytes stored (deflated unless `stored`). */
  data?: Uint8Array | string;
  /** Already-compressed bytes, written as they are. */
  raw?: Uint8Array;
  stored?: boolean;
  /** The uncompressed size the headers declare (default: the real one). */
  declaredSize?: number;
  /** Unix mode, written with a Unix "made by" host. */
  unixMode?: number;
  /** Declare the sizes in a ZIP64 extra field. */
  zip64?: boolean;
}

const encoder = new TextEncoder();

function bytesOf(data: Uint8Array | string | undefined): Uint8Array {
  return typeof data === 'string' ? encoder.encode(data) : (data ?? new Uint8Array(0));
}

class Writer {
  private parts: Uint8Array[] = [];
  length = 0;

  bytes(value: Uint8Array) {
    this.parts.push(value);
    this.length += value.length;
  }

  u16(value: number) {
    this.bytes(new Uint8Array([value & 0xff, (value >>> 8) & 0xff]));
  }

  u32(value: number) {
    const out = new Uint8Array(4);
    new DataView(out.buffer).setUint32(0, value >>> 0, true);
    this.bytes(out);
  }

  u64(value: number) {
    const out = new Uint8Array(8);
    new DataView(out.buffer).setBigUint64(0, BigInt(value), true);
    this.bytes(out);
  }

  result(): Uint8Array {
    const out = new Uint8Array(this.length);
    let at = 0;
    for (const part of this.parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }
}

export function buildZip(entries: FixtureEntry[]): Uint8Array {
  const body = new Writer();
  const directory = new Writer();
  for (const entry of entries) {
    const name = encoder.encode(entry.name);
    const plain = bytesOf(entry.data);
    const method = entry.stored ? 0 : 8;
    const compressed = entry.raw ?? (entry.stored ? plain : deflateSync(plain));
    const size = entry.declaredSize ?? plain.length;
    const zip64 = entry.zip64 === true;
    const extra = new Writer();
    if (zip64) {
      extra.u16(0x0001);
      extra.u16(16);
      extra.u64(size);
      extra.u64(compressed.length);
    }
    const extraBytes = extra.result();
    const offset = body.length;
    body.u32(0x04034b50);
    body.u16(zip64 ? 45 : 20);
    body.u16(0x800);
    body.u16(method);
    body.u32(0);
    body.u32(0);
    body.u32(zip64 ? 0xffffffff : compressed.length);
    body.u32(zip64 ? 0xffffffff : size);
    body.u16(name.length);
    body.u16(extraBytes.length);
    body.bytes(name);
    body.bytes(extraBytes);
    body.bytes(compressed);

    directory.u32(0x02014b50);
    directory.u16(entry.unixMode === undefined ? 20 : (3 << 8) | 20);
    directory.u16(zip64 ? 45 : 20);
    directory.u16(0x800);
    directory.u16(method);
    directory.u32(0);
    directory.u32(0);
    directory.u32(zip64 ? 0xffffffff : compressed.length);
    directory.u32(zip64 ? 0xffffffff : size);
    directory.u16(name.length);
    directory.u16(extraBytes.length);
    directory.u16(0);
    directory.u16(0);
    directory.u16(0);
    directory.u32(entry.unixMode === undefined ? 0 : (entry.unixMode << 16) >>> 0);
    directory.u32(offset);
    directory.bytes(name);
    directory.bytes(extraBytes);
  }
  const directoryBytes = directory.result();
  const out = new Writer();
  out.bytes(body.result());
  const directoryOffset = out.length;
  out.bytes(directoryBytes);
  out.u32(0x06054b50);
  out.u16(0);
  out.u16(0);
  out.u16(entries.length);
  out.u16(entries.length);
  out.u32(directoryBytes.length);
  out.u32(directoryOffset);
  out.u16(0);
  return out.result();
}

/** A deflate stream of `size` zero bytes, made without holding them. */
export function deflatedZeros(size: number): Uint8Array {
  const chunk = new Uint8Array(Math.min(size, 1 << 20));
  const parts: Uint8Array[] = [];
  const deflate = new Deflate({ level: 9 }, (data) => parts.push(data));
  for (let left = size; left > 0; left -= chunk.length) deflate.push(left <= chunk.length ? chunk.subarray(0, left) : chunk, left <= chunk.length);
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

export const zipFile = (name: string, bytes: Uint8Array) => new File([bytes as BlobPart], name, { type: 'application/zip' });
