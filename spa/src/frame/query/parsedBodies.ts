// The editor's kept readings of long bodies in the shell's library: read beside the
// document itself, handed to the editor only for exactly the body they were read from, and
// written out of the way of typing: after a load that had to read the body, once the page
// is idle, and some time after the last save of one, the body read again in a worker.
import { afterNextPaint, whenIdle } from '../../editor/idle';
import { markdownDigest, type KeptReading } from '../../editor/markdown/keptReading';
import type { KeptReadingAnswer } from '../../editor/markdown/keptReading.worker';
import type { ParsedBodyCache } from '../../editor/markdown/parsedBody';
import { loadDesktopStore } from '../api/desktopStore';
import type { Document } from '../api/operations/library';
import { isDesktopApp } from '../desktop/bridge';

/** Shorter bodies read in a few tens of milliseconds: a kept reading would save less than it costs to keep. */
export const MIN_KEPT_BODY_CHARS = 50_000;
const IDLE_WAIT_MS = 10_000;
/** Saves come in bursts while someone writes: the body is read again once they have stopped for this long. */
export const KEEP_AFTER_SAVE_MS = 30_000;
/** User-timing marks of the cache's work, read by the start-up benchmark. */
const PARSED_BODY_READY_MARK = 'vantrel:parsed-body-ready';
const PARSED_BODY_TAKEN_MARK = 'vantrel:parsed-body-taken';
const PARSED_BODY_KEEPING_MARK = 'vantrel:parsed-body-keeping';
const PARSED_BODY_KEPT_MARK = 'vantrel:parsed-body-kept';

type ReadingWorkerFactory = () => Worker;

let createReadingWorker: ReadingWorkerFactory | null =
  typeof Worker === 'undefined'
    ? null
    : () => new Worker(new URL('../../editor/markdown/keptReading.worker.ts', import.meta.url), { type: 'module', name: 'keptReading.worker' });

/** Lets tests choose how the reading worker is made (null: there is none). */
export function setKeptReadingWorker(factory: ReadingWorkerFactory | null): void {
  createReadingWorker = factory;
}

/** Readings read with their document, waiting for its editor: each is taken once. */
const ready = new Map<string, { markdown: string; body: string }>();
/** Per document, the coming write of the latest body to keep, and what cancels it. */
const coming = new Map<string, () => void>();
/** Writes run one at a time: each worker holds a whole document while it reads. */
let writing: Promise<void> = Promise.resolve();

/** Only the latest of each mark is kept, so a long session does not collect one per load. */
function markLatest(name: string): void {
  performance.clearMarks(name);
  performance.mark(name);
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
    if (kept.digest !== (await markdownDigest(document.content))) return;
    ready.set(docId, { markdown: document.content, body: kept.body });
    markLatest(PARSED_BODY_READY_MARK);
  } catch (failure) {
    // The document's own read reports its failures.
    if (await reading.then(() => true, () => false)) reportFailure('read', failure);
  }
}

function readInWorker(markdown: string): Promise<KeptReading> {
  const create = createReadingWorker;
  if (!create) return Promise.reject(new Error('No worker to read the body in'));
  return new Promise((resolve, reject) => {
    const worker = create();
    worker.onmessage = (event: MessageEvent<KeptReadingAnswer>) => {
      worker.terminate();
      const answer = event.data;
      if (answer.ok) resolve({ digest: answer.digest, body: answer.body });
      else reject(new Error(answer.error));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      reject(new Error('The reading worker failed'));
    };
    worker.postMessage(markdown);
  });
}

async function write(docId: string, markdown: string): Promise<void> {
  markLatest(PARSED_BODY_KEEPING_MARK);
  const reading = await readInWorker(markdown);
  await (await loadDesktopStore()).desktopWriteParsedBody(docId, reading);
  markLatest(PARSED_BODY_KEPT_MARK);
}

/** Keeps the reading of `markdown` once `wait` lets it run; a later body of the same document replaces it. */
function scheduleKeeping(docId: string, markdown: string, wait: (task: () => void) => () => void): void {
  if (markdown.length < MIN_KEPT_BODY_CHARS) return;
  coming.get(docId)?.();
  const cancel = wait(() => {
    coming.delete(docId);
    writing = writing.then(() => write(docId, markdown)).catch((failure: unknown) => reportFailure('kept', failure));
  });
  coming.set(docId, cancel);
}

/** Once the page is idle, at the latest `IDLE_WAIT_MS` after `start` lets it. */
function whenIdleAfter(start: (task: () => void) => () => void): (task: () => void) => () => void {
  return (task) => {
    let cancelIdle = () => {};
    const cancelStart = start(() => {
      cancelIdle = whenIdle(task, IDLE_WAIT_MS);
    });
    return () => {
      cancelStart();
      cancelIdle();
    };
  };
}

const afterSaves = (task: () => void) => {
  const timer = setTimeout(task, KEEP_AFTER_SAVE_MS);
  return () => clearTimeout(timer);
};

/** Keeps the reading of a document's saved body current, some time after its last save. */
export function keepParsedBodyCurrent(document: Document): void {
  if (isDesktopApp()) scheduleKeeping(document.docId, document.content, whenIdleAfter(afterSaves));
}

export const desktopParsedBodies: ParsedBodyCache = {
  take(docId, markdown) {
    const kept = ready.get(docId);
    ready.delete(docId);
    if (kept?.markdown !== markdown) return null;
    markLatest(PARSED_BODY_TAKEN_MARK);
    return kept.body;
  },
  keep(docId, markdown) {
    // After the body is on screen, in a moment nothing else wants.
    scheduleKeeping(docId, markdown, whenIdleAfter(afterNextPaint));
  },
};
