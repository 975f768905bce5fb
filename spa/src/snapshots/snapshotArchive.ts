// The snapshot's plaintext: a ZIP archive with one DEFLATE entry per file,
// Unix mode 0600, no folders. Reading it trusts nothing: every entry's
// declared size counts against the 128 MiB budget before it is inflated,
// inflating stops at the declared size, and the content must match its
// CRC-32.

import { Inflate, zipSync, type Zippable } from 'fflate';
import type { ConfigFile } from './configPaths';

export const CONFIG_ARCHIVE_MAX_BYTES = 134_217_728;

/** Unix mode 0100600 (regular file, owner read and write) in the upper 16 bits. */
const ENTRY_ATTRIBUTES = 0x81800000;
const UNIX_HOST = 3;
const DEFLATE_LEVEL = 6;
/** Compressed input is fed in small slices so one slice cannot inflate to much. */
const INFLATE_SLICE = 4096;

/** Builds the archive of an already validated file list. */
export function buildConfigSnapshotArchive(files: readonly ConfigFile[]): Uint8Array {
  const entries: Zippable = {};
  const mtime = new Date();
  for (const file of files) {
    entries[file.path] = [file.bytes, { level: DEFLATE_LEVEL, os: UNIX_HOST, attrs: ENTRY_ATTRIBUTES, mtime }];
  }
  return zipSync(entries);
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes: Uint8Array): number {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function invalid(): never {
  throw new Error('config_snapshot_invalid');
}

interface Entry {
  name: string;
  method: number;
  flags: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

function centralDirectory(archive: Uint8Array): Entry[] {
  const view = new DataView(archive.buffer, archive.byteOffset, archive.byteLength);
  const at = (offset: number, width: 2 | 4) => {
    if (offset < 0 || offset + width > archive.length) invalid();
    return width === 2 ? view.getUint16(offset, true) : view.getUint32(offset, true);
  };
  let end = -1;
  for (let offset = archive.length - 22; offset >= Math.max(0, archive.length - 22 - 0xffff); offset--) {
    if (at(offset, 4) === 0x06054b50) {
      end = offset;
      break;
    }
  }
  if (end < 0) invalid();
  const count = at(end + 10, 2);
  let offset = at(end + 16, 4);
  const names = new TextDecoder('utf-8', { fatal: true });
  const entries: Entry[] = [];
  for (let i = 0; i < count; i++) {
    if (at(offset, 4) !== 0x02014b50) invalid();
    const nameLength = at(offset + 28, 2);
    if (offset + 46 + nameLength > archive.length) invalid();
    entries.push({
      flags: at(offset + 8, 2),
      method: at(offset + 10, 2),
      crc: at(offset + 16, 4),
      compressedSize: at(offset + 20, 4),
      size: at(offset + 24, 4),
      localOffset: at(offset + 42, 4),
      name: names.decode(archive.subarray(offset + 46, offset + 46 + nameLength)),
    });
    offset += 46 + nameLength + at(offset + 30, 2) + at(offset + 32, 2);
  }
  return entries;
}

function entryData(archive: Uint8Array, entry: Entry): Uint8Array {
  const view = new DataView(archive.buffer, archive.byteOffset, archive.byteLength);
  const local = entry.localOffset;
  if (local + 30 > archive.length || view.getUint32(local, true) !== 0x04034b50) invalid();
  const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
  if (start + entry.compressedSize > archive.length) invalid();
  return archive.subarray(start, start + entry.compressedSize);
}

/** Inflates at most `size` bytes; more output, or less, is a damaged entry. */
function inflateExactly(data: Uint8Array, size: number): Uint8Array {
  const out = new Uint8Array(size);
  let filled = 0;
  const inflater = new Inflate((chunk) => {
    if (filled + chunk.length > size) invalid();
    out.set(chunk, filled);
    filled += chunk.length;
  });
  for (let offset = 0; offset < data.length; offset += INFLATE_SLICE) {
    inflater.push(data.subarray(offset, offset + INFLATE_SLICE), offset + INFLATE_SLICE >= data.length);
  }
  if (data.length === 0) inflater.push(new Uint8Array(0), true);
  if (filled !== size) invalid();
  return out;
}

/** The archive's entries in archive order, before path validation. */
export function readConfigSnapshotArchive(archive: Uint8Array): ConfigFile[] {
  let budget = CONFIG_ARCHIVE_MAX_BYTES;
  const files: ConfigFile[] = [];
  for (const entry of centralDirectory(archive)) {
    if (entry.size > budget) invalid();
    budget -= entry.size;
    if (entry.flags & 1) invalid();
    const data = entryData(archive, entry);
    let bytes: Uint8Array;
    if (entry.method === 0) {
      if (data.length !== entry.size) invalid();
      bytes = data.slice();
    } else if (entry.method === 8) {
      bytes = inflateExactly(data, entry.size);
    } else {
      invalid();
    }
    if (crc32(bytes) !== entry.crc) invalid();
    files.push({ path: entry.name, bytes });
  }
  return files;
}
