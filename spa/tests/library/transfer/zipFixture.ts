// Writes ZIP archives for tests and benchmarks, including ones that lie:
// declared sizes, links, names with NUL and ZIP64 sizes are the caller's.
import { deflateSync } from 'fflate';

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
/**
 * A raw deflate stream that inflates to `size` zero bytes, written by hand as
 * one fixed-code block: a zero literal, copies of 258 bytes at distance 1, and
 * zero literals for the rest. Compressing hundreds of megabytes of zeros takes
 * seconds; this takes milliseconds.
 */
export function deflatedZeros(size: number): Uint8Array {
  const out = new Uint8Array(Math.ceil((10 + Math.ceil(size / 258) * 13 + 258 * 8 + 7) / 8) + 1);
  let buffer = 0;
  let count = 0;
  let at = 0;
  const bits = (value: number, length: number) => {
    buffer |= value << count;
    count += length;
    for (; count >= 8; count -= 8, buffer >>>= 8) out[at++] = buffer & 0xff;
  };
  // Huffman codes go most significant bit first.
  const code = (value: number, length: number) => {
    let reversed = 0;
    for (let bit = 0; bit < length; bit += 1) reversed |= ((value >> bit) & 1) << (length - 1 - bit);
    bits(reversed, length);
  };
  const zeroLiteral = () => code(0x30, 8);
  bits(1, 1); // last block
  bits(1, 2); // fixed codes
  let left = size;
  if (left > 0) {
    zeroLiteral();
    left -= 1;
  }
  for (; left >= 258; left -= 258) {
    code(0xc5, 8); // length 258
    code(0, 5); // distance 1
  }
  for (; left > 0; left -= 1) zeroLiteral();
  code(0, 7); // end of block
  if (count > 0) out[at++] = buffer & 0xff;
  return out.slice(0, at);
}

export const zipFile = (name: string, bytes: Uint8Array) => new File([bytes as BlobPart], name, { type: 'application/zip' });
