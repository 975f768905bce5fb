import { Inflate } from 'fflate';
import { checkImportEntrySize, importEntryKind, ImportValidationError } from './documentTransferCore';

// Reads the entries an import needs out of a ZIP archive, trusting none of
// its numbers: the central directory is checked against the budgets before
// anything is inflated, and every entry inflates at most the size it
// declares. The same code runs in the archive worker and on the page thread.

export interface ArchiveBudget {
  /** Entries the import may still take. */
  remainingFiles: number;
  /** Uncompressed bytes the import may still take. */
  remainingBytes: number;
}

export type ArchiveEntry = [path: string, bytes: Uint8Array];

interface DirectoryEntry {
  name: string;
  method: number;
  flags: number;
  compressedSize: number;
  size: number;
  localHeaderOffset: number;
  skipped: boolean;
}

const END_OF_DIRECTORY = 0x06054b50;
const ZIP64_END_LOCATOR = 0x07064b50;
const ZIP64_END_OF_DIRECTORY = 0x06064b50;
const DIRECTORY_HEADER = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
const ZIP64_EXTRA = 0x0001;
const STORED = 0;
const DEFLATED = 8;
const UNIX_HOST = 3;
const DARWIN_HOST = 19;
const FILE_TYPE_MASK = 0o170000;
const SYMBOLIC_LINK = 0o120000;
const DIRECTORY = 0o040000;
/** Deflate cannot expand one input byte to more than about 1032 output bytes. */
const DEFLATE_MAX_RATIO = 1032;
const INFLATE_MAX_CHUNK = 64 * 1024;
/** Smaller steps cost more in copying than they save: 16 KiB of input inflates to at most about 16 MiB. */
const INFLATE_MIN_CHUNK = 16 * 1024;

const damaged = () => new ImportValidationError('archive_failed');

class ByteReader {
  private readonly view: DataView;

  constructor(readonly bytes: Uint8Array) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  private check(offset: number, length: number): void {
    if (!Number.isSafeInteger(offset) || offset < 0 || offset + length > this.bytes.length) throw damaged();
  }

  u16(offset: number): number {
    this.check(offset, 2);
    return this.view.getUint16(offset, true);
  }

  u32(offset: number): number {
    this.check(offset, 4);
    return this.view.getUint32(offset, true);
  }

  u64(offset: number): number {
    this.check(offset, 8);
    const value = this.view.getBigUint64(offset, true);
    if (value > BigInt(Number.MAX_SAFE_INTEGER)) throw damaged();
    return Number(value);
  }

  slice(offset: number, length: number): Uint8Array {
    this.check(offset, length);
    return this.bytes.subarray(offset, offset + length);
  }
}

function findEndOfDirectory(reader: ByteReader): number {
  const last = reader.bytes.length - 22;
  // The record sits at the end, followed by a comment of at most 65535 bytes.
  for (let offset = last; offset >= 0 && offset >= last - 0xffff; offset -= 1) {
    if (reader.u32(offset) === END_OF_DIRECTORY && offset + 22 + reader.u16(offset + 20) === reader.bytes.length) return offset;
  }
  throw damaged();
}

function directoryLocation(reader: ByteReader): { count: number; offset: number } {
  const end = findEndOfDirectory(reader);
  let count = reader.u16(end + 10);
  let offset = reader.u32(end + 16);
  if ((count === 0xffff || offset === 0xffffffff) && end >= 20 && reader.u32(end - 20) === ZIP64_END_LOCATOR) {
    const record = reader.u64(end - 20 + 8);
    if (reader.u32(record) !== ZIP64_END_OF_DIRECTORY) throw damaged();
    count = reader.u64(record + 32);
    offset = reader.u64(record + 48);
  }
  return { count, offset };
}

const utf8 = new TextDecoder('utf-8', { fatal: true });
const latin1 = new TextDecoder('latin1');

function entryName(raw: Uint8Array, flags: number): string {
  if (flags & 0x800) {
    try {
      return utf8.decode(raw);
    } catch {
      throw damaged();
    }
  }
  try {
    return utf8.decode(raw);
  } catch {
    return latin1.decode(raw);
  }
}

/** Sizes and offset from the ZIP64 extra field, for the fields the header marks as too large. */
function applyZip64(reader: ByteReader, extraStart: number, extraLength: number, entry: DirectoryEntry): void {
  for (let at = extraStart; at + 4 <= extraStart + extraLength; ) {
    const id = reader.u16(at);
    const length = reader.u16(at + 2);
    if (id === ZIP64_EXTRA) {
      let field = at + 4;
      if (entry.size === 0xffffffff) (entry.size = reader.u64(field)), (field += 8);
      if (entry.compressedSize === 0xffffffff) (entry.compressedSize = reader.u64(field)), (field += 8);
      if (entry.localHeaderOffset === 0xffffffff) entry.localHeaderOffset = reader.u64(field);
      return;
    }
    at += 4 + length;
  }
}

function readDirectory(reader: ByteReader, budget: ArchiveBudget): DirectoryEntry[] {
  const { count, offset } = directoryLocation(reader);
  if (count > budget.remainingFiles) throw new ImportValidationError('too_many_files');
  const entries: DirectoryEntry[] = [];
  let at = offset;
  for (let index = 0; index < count; index += 1) {
    if (reader.u32(at) !== DIRECTORY_HEADER) throw damaged();
    const host = reader.u16(at + 4) >> 8;
    const flags = reader.u16(at + 8);
    const nameLength = reader.u16(at + 28);
    const extraLength = reader.u16(at + 30);
    const commentLength = reader.u16(at + 32);
    const mode = reader.u32(at + 38) >>> 16;
    const name = entryName(reader.slice(at + 46, nameLength), flags);
    const fileType = mode & FILE_TYPE_MASK;
    const entry: DirectoryEntry = {
      name,
      method: reader.u16(at + 10),
      flags,
      compressedSize: reader.u32(at + 20),
      size: reader.u32(at + 24),
      localHeaderOffset: reader.u32(at + 42),
      skipped:
        name.endsWith('/') ||
        ((host === UNIX_HOST || host === DARWIN_HOST) && (fileType === SYMBOLIC_LINK || fileType === DIRECTORY)),
    };
    applyZip64(reader, at + 46 + nameLength, extraLength, entry);
    entries.push(entry);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

/** The entries worth extracting, checked against the byte budget and the size limits on their declared sizes. */
function plannedEntries(entries: DirectoryEntry[], budget: ArchiveBudget): DirectoryEntry[] {
  const planned = entries.filter((entry) => !entry.skipped && importEntryKind(entry.name) !== 'none' && importEntryKind(entry.name) !== 'archive');
  let declared = 0;
  for (const entry of planned) {
    declared += entry.size;
    if (declared > budget.remainingBytes) throw new ImportValidationError('import_too_large');
    checkImportEntrySize(entry.name, entry.size);
  }
  return planned;
}

function compressedData(reader: ByteReader, entry: DirectoryEntry): Uint8Array {
  const at = entry.localHeaderOffset;
  if (reader.u32(at) !== LOCAL_HEADER) throw damaged();
  const start = at + 30 + reader.u16(at + 26) + reader.u16(at + 28);
  return reader.slice(start, entry.compressedSize);
}

/** Inflates one entry into a buffer of its declared size; a single byte more fails. */
function inflateEntry(data: Uint8Array, declared: number): Uint8Array {
  const output = new Uint8Array(declared);
  let written = 0;
  let finished = false;
  const inflater = new Inflate((chunk, final) => {
    if (written + chunk.length > declared) throw damaged();
    output.set(chunk, written);
    written += chunk.length;
    if (final) finished = true;
  });
  for (let at = 0; at < data.length && !finished; ) {
    // Smaller steps while little room is left, so a bomb is caught after
    // one step's worth of output; nothing past the declared size is kept.
    const room = declared + 1 - written;
    const step = Math.max(INFLATE_MIN_CHUNK, Math.min(INFLATE_MAX_CHUNK, Math.floor(room / DEFLATE_MAX_RATIO)));
    const end = Math.min(data.length, at + step);
    try {
      inflater.push(data.subarray(at, end), end === data.length);
    } catch {
      throw damaged();
    }
    at = end;
  }
  if (!finished || written !== declared) throw damaged();
  return output;
}

function extract(reader: ByteReader, entry: DirectoryEntry): Uint8Array {
  if (entry.flags & 0x1) throw damaged();
  const data = compressedData(reader, entry);
  if (entry.method === STORED) {
    if (data.length !== entry.size) throw damaged();
    return data.slice();
  }
  if (entry.method === DEFLATED) return inflateEntry(data, entry.size);
  throw damaged();
}

/**
 * The manifest, Markdown and image entries of an archive with their bytes.
 * Every entry counts against the file budget; the extracted ones' sizes count
 * against the byte budget and the per-entry limits, before and while they are
 * inflated. Links, directories, nested archives and other files are left.
 */
export function unzipImportArchive(archive: Uint8Array, budget: ArchiveBudget): ArchiveEntry[] {
  const reader = new ByteReader(archive);
  const planned = plannedEntries(readDirectory(reader, budget), budget);
  return planned.map((entry) => [entry.name, extract(reader, entry)]);
}
