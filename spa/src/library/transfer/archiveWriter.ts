import { Zip, ZipDeflate, ZipPassThrough } from 'fflate';
import type { ExportStream } from '../../export/exportStream';

// Writes a ZIP archive into an export stream entry by entry: each entry is
// DEFLATE-compressed as it is added and its bytes are let go, and the
// archive's bytes leave for the stream as they are made, so neither the
// inputs nor the archive are ever held whole.

/** zlib's default level, which the platform's compression streams use. */
const COMPRESSION_LEVEL = 6;
const DEFLATE = 8;

/** Whether the platform compresses raw DEFLATE natively (far faster than doing it in script). */
function nativeDeflateAvailable(): boolean {
  if (typeof CompressionStream !== 'function') return false;
  try {
    new CompressionStream('deflate-raw');
    return true;
  } catch {
    return false;
  }
}

/**
 * An entry compressed by the platform's DEFLATE stream; fflate's pass-through
 * entry counts its size and checksum over the uncompressed bytes.
 */
class NativeDeflateEntry extends ZipPassThrough {
  done!: Promise<void>;

  constructor(path: string) {
    super(path);
    this.compression = DEFLATE;
  }

  process(chunk: Uint8Array, final: boolean): void {
    // Entries are pushed whole, so this is called once.
    this.done = this.deflate(chunk, final);
  }

  private async deflate(bytes: Uint8Array, final: boolean): Promise<void> {
    const compressor = new CompressionStream('deflate-raw');
    const writer = compressor.writable.getWriter();
    writer.write(bytes as Uint8Array<ArrayBuffer>).catch(() => undefined);
    writer.close().catch(() => undefined);
    const reader = compressor.readable.getReader();
    let previous: Uint8Array<ArrayBuffer> | null = null;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (previous) this.ondata(null, previous, false);
      previous = value;
    }
    this.ondata(null, previous ?? new Uint8Array(0), final);
  }
}

export class ArchiveWriter {
  private readonly zip: Zip;
  private readonly ended: Promise<void>;
  private failure: unknown = null;
  private queue: Promise<void> = Promise.resolve();
  private readonly native = nativeDeflateAvailable();

  constructor(private readonly stream: ExportStream) {
    let finish!: () => void;
    let fail!: (error: unknown) => void;
    this.ended = new Promise<void>((resolve, reject) => {
      finish = resolve;
      fail = reject;
    });
    this.ended.catch(() => undefined);
    this.zip = new Zip((error, chunk, final) => {
      if (error) {
        this.failure ??= error;
        fail(error);
        return;
      }
      stream.push(chunk);
      if (final) finish();
    });
  }

  /**
   * Adds an entry. Entries are compressed one after another in the order
   * added; the answer comes once this one is compressed and the stream has
   * room again, and fails when writing the archive failed.
   */
  add(path: string, bytes: Uint8Array): Promise<void> {
    const added = this.queue.then(() => this.compress(path, bytes));
    this.queue = added.catch(() => undefined);
    return added;
  }

  private async compress(path: string, bytes: Uint8Array): Promise<void> {
    if (this.failure) throw this.failure;
    try {
      await this.compressEntry(path, bytes);
    } catch (failure) {
      // The archive cannot go on after a broken entry.
      this.failure ??= failure;
      throw failure;
    }
    await this.stream.ready();
  }

  private async compressEntry(path: string, bytes: Uint8Array): Promise<void> {
    if (this.native) {
      const entry = new NativeDeflateEntry(path);
      this.zip.add(entry);
      entry.push(bytes, true);
      await entry.done;
    } else {
      const entry = new ZipDeflate(path, { level: COMPRESSION_LEVEL });
      this.zip.add(entry);
      entry.push(bytes, true);
      // Compressing in script holds the page; let it breathe between entries.
      await new Promise<void>((resolve) => setTimeout(resolve, 0));
    }
    if (this.failure) throw this.failure;
  }

  /** Writes the central directory once every entry is in. */
  async finish(): Promise<void> {
    await this.queue;
    if (this.failure) throw this.failure;
    this.zip.end();
    await this.ended;
  }
}
