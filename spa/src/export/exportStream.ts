import { invoke, isDesktopApp } from '../frame/desktop/bridge';
import { downloadBlob } from './saveExportBlob';
import { joinChunks } from '../library/bytes';

// A page-made file handed over while it is being made, so that the whole of
// it never sits in the page: on the desktop the shell writes each part into a
// temporary file beside the chosen path and puts it in place on `close`; in a
// browser the parts are downloaded together on `close`.

export interface ExportStream {
  /** Takes the next bytes; they may be sent later. */
  push(bytes: Uint8Array): void;
  /** Resolves once few enough bytes wait to be sent; rejects when sending failed. */
  ready(): Promise<void>;
  /** Sends the rest and finishes the file: true once saved. */
  close(): Promise<boolean>;
  /** Drops the file; nothing is saved. */
  abort(): Promise<void>;
}

/** Bytes gathered into one call to the shell (below the bridge's part size, so each goes in one request). */
export const EXPORT_STREAM_PART_BYTES = 4 * 1024 * 1024;
/** Waiting bytes beyond which `ready` holds the maker back. */
const BACKLOG_BYTES = 2 * EXPORT_STREAM_PART_BYTES;

const STREAM_HEADER = 'x-vantrel-export-stream';

class DesktopExportStream implements ExportStream {
  private waiting: Uint8Array[] = [];
  private waitingBytes = 0;
  private sending: Promise<void> | null = null;
  private failure: unknown = null;
  private ended = false;

  constructor(private readonly streamId: string) {}

  push(bytes: Uint8Array): void {
    if (this.ended || this.failure) return;
    this.waiting.push(bytes);
    this.waitingBytes += bytes.length;
    if (!this.sending && this.waitingBytes >= EXPORT_STREAM_PART_BYTES) this.sendWaiting();
  }

  /** Sends what waits as one part; the next part starts when this one is written. */
  private sendWaiting(): void {
    const part = joinChunks(this.waiting, this.waitingBytes);
    this.waiting = [];
    this.waitingBytes = 0;
    this.sending = invoke('desktop_export_stream_append', part, { headers: { [STREAM_HEADER]: this.streamId } }).then(
      () => {
        this.sending = null;
        if (this.waitingBytes >= EXPORT_STREAM_PART_BYTES) this.sendWaiting();
      },
      (failure: unknown) => {
        this.sending = null;
        this.failure ??= failure;
        this.waiting = [];
        this.waitingBytes = 0;
      },
    );
  }

  async ready(): Promise<void> {
    while (this.sending && this.waitingBytes >= BACKLOG_BYTES) await this.sending;
    if (this.failure) throw this.failure;
  }

  async close(): Promise<boolean> {
    while (this.sending) await this.sending;
    if (!this.failure && this.waitingBytes > 0) {
      this.sendWaiting();
      await this.sending;
    }
    if (this.failure) throw this.failure;
    this.ended = true;
    return (await invoke<boolean>('desktop_export_stream_commit', { streamId: this.streamId })) === true;
  }

  async abort(): Promise<void> {
    this.ended = true;
    this.waiting = [];
    this.waitingBytes = 0;
    while (this.sending) await this.sending;
    await invoke('desktop_export_stream_abort', { streamId: this.streamId }).catch(() => undefined);
  }
}

class DownloadExportStream implements ExportStream {
  private chunks: Uint8Array<ArrayBuffer>[] = [];

  constructor(
    private readonly fileName: string,
    private readonly type: string,
  ) {}

  push(bytes: Uint8Array): void {
    this.chunks.push(bytes as Uint8Array<ArrayBuffer>);
  }

  ready(): Promise<void> {
    return Promise.resolve();
  }

  close(): Promise<boolean> {
    downloadBlob(new Blob(this.chunks.splice(0), { type: this.type }), this.fileName);
    return Promise.resolve(true);
  }

  abort(): Promise<void> {
    this.chunks = [];
    return Promise.resolve();
  }
}

/**
 * Opens the save of a file made in parts. On the desktop the save dialog is
 * asked first: null when the user cancelled it, and then nothing should be
 * made. A shell failure rejects with its code as the error's message.
 */
export async function openExportStream(fileName: string, extension: string, type: string): Promise<ExportStream | null> {
  if (!isDesktopApp()) return new DownloadExportStream(fileName, type);
  const streamId = await invoke<string | null>('desktop_export_stream_begin', new Uint8Array(0), {
    headers: {
      'x-vantrel-export-filename': encodeURIComponent(fileName),
      'x-vantrel-export-extension': extension,
    },
  });
  return typeof streamId === 'string' ? new DesktopExportStream(streamId) : null;
}
