// The editor's kept readings of long bodies in the shell's library: read beside the
// document itself, handed to the editor only for exactly the text they were read from, and
// written after a load that had to read, once the page is idle.
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { afterNextPaint, whenIdle } from '../../editor/idle';
import { encodeParsedBody, type ParsedBodyCache } from '../../editor/markdown/parsedBody';
import { loadDesktopStore } from '../api/desktopStore';
import type { Document } from '../api/operations/library';
import { isDesktopApp } from '../desktop/bridge';

/** Shorter bodies read in a few tens of milliseconds: a kept reading would save less than it costs to keep. */
export const MIN_KEPT_BODY_CHARS = 50_000;
const IDLE_WAIT_MS = 10_000;
/** User-timing marks of the cache's work, read by the start-up benchmark. */
export const PARSED_BODY_TAKEN_MARK = 'vantrel:parsed-body-taken';
export const PARSED_BODY_KEPT_MARK = 'vantrel:parsed-body-kept';
const PARSED_BODY_ENCODED_MEASURE = 'vantrel:parsed-body-encoded';

/** Readings read with their document, waiting for its editor: each is taken once. */
const ready = new Map<string, { markdown: string; body: string }>();

function hex(bytes: ArrayBuffer): string {
  return Array.from(new Uint8Array(bytes), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** SHA-256 of the body's UTF-8 text, in hex. */
export async function markdownDigest(markdown: string): Promise<string> {
  return hex(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(markdown)));
}

function reportFailure(what: string, failure: unknown): void {
  // The failure's kind only: its message may quote the document.
  console.warn(`The kept reading of a document could not be ${what}`, failure instanceof Error ? failure.name : typeof failure);
}

/**
 * Reads the kept reading of a document while the document itself is read, and holds it for
 * the editor when it was read from exactly the body that arrived. Never fails: a reading
 * that cannot be had leaves the editor to read the body.
 */
export async function prepareParsedBody(docId: string, reading: Promise<{ document: Document }>): Promise<void> {
  ready.delete(docId);
  if (!isDesktopApp()) return;
  try {
    const [kept, { document }] = await Promise.all([loadDesktopStore().then((store) => store.desktopReadParsedBody(docId)), reading]);
    if (!kept || document.content.length < MIN_KEPT_BODY_CHARS) return;
    if (kept.digest === (await markdownDigest(document.content))) ready.set(docId, { markdown: document.content, body: kept.body });
  } catch (failure) {
    // The document's own read reports its failures.
    if (await reading.then(() => true, () => false)) reportFailure('read', failure);
  }
}

async function write(docId: string, markdown: string, doc: ProseMirrorNode): Promise<void> {
  const start = performance.now();
  const body = encodeParsedBody(doc);
  performance.measure(PARSED_BODY_ENCODED_MEASURE, { start, end: performance.now() });
  const store = await loadDesktopStore();
  await store.desktopWriteParsedBody(docId, { digest: await markdownDigest(markdown), body });
  performance.mark(PARSED_BODY_KEPT_MARK);
}

export const desktopParsedBodies: ParsedBodyCache = {
  take(docId, markdown) {
    const kept = ready.get(docId);
    ready.delete(docId);
    if (kept?.markdown !== markdown) return null;
    performance.mark(PARSED_BODY_TAKEN_MARK);
    return kept.body;
  },
  keep(docId, markdown, doc) {
    if (markdown.length < MIN_KEPT_BODY_CHARS) return;
    // After the body is on screen, in a moment nothing else wants.
    afterNextPaint(() =>
      whenIdle(() => {
        write(docId, markdown, doc).catch((failure: unknown) => reportFailure('kept', failure));
      }, IDLE_WAIT_MS),
    );
  },
};
