import { Editor } from '@tiptap/core';
import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { setMarkdown } from '../../src/editor/markdown/bridge';
import { decodeParsedBody, encodeParsedBody } from '../../src/editor/markdown/parsedBody';
import { markdownDigest, readForKeeping } from '../../src/editor/markdown/keptReading';
import {
  KEEP_AFTER_SAVE_MS,
  MIN_KEPT_BODY_CHARS,
  desktopParsedBodies,
  keepParsedBodyCurrent,
  prepareParsedBody,
  setKeptReadingWorker,
} from '../../src/frame/query/parsedBodies';
import { queryKeys } from '../../src/frame/query/keys';
import { documentQuery } from '../../src/frame/query/library';
import { configureDesktopLocalMode } from '../../src/library/localMode/localMode';
import {
  desktopCreateDocument,
  desktopGetDocument,
  desktopPermanentlyDeleteDocument,
  desktopPutEditorTabs,
  desktopReadParsedBody,
  desktopTrashDocument,
  desktopUpdateDocument,
  desktopWriteParsedBody,
} from '../../src/library/offline/store';
import { mixedMarkdown } from '../../../bench/markdown/corpus';
import { codec } from '../editor/markdownCodec';
import { rows, useStore } from './harness';
import type { SqliteTestDatabase } from './sqliteDatabase';

const BODY = mixedMarkdown(MIN_KEPT_BODY_CHARS * 2).text;
const keptKeys = (db: SqliteTestDatabase) => rows<{ key: string }>(db, `SELECT key FROM offline_meta WHERE key LIKE 'parsed-body:%' ORDER BY key`).map((r) => r.key);

async function keepReadingOf(docId: string, markdown: string, body = encodeParsedBody(codec.parse(markdown))) {
  await desktopWriteParsedBody(docId, { digest: await markdownDigest(markdown), body });
}

/** The document's read as the editor's document query does it, then the editor's take. */
async function takeOnLoad(docId: string): Promise<{ markdown: string; kept: string | null }> {
  const reading = desktopGetDocument(docId);
  await prepareParsedBody(docId, reading);
  const markdown = (await reading).document.content;
  return { markdown, kept: desktopParsedBodies.take(docId, markdown) };
}

describe('kept readings of long bodies in the local library', () => {
  let db: SqliteTestDatabase;
  beforeEach(async () => {
    db = useStore();
    await configureDesktopLocalMode('local library password');
    // The shell's page: the store is reached directly, nothing goes through the bridge.
    window.__VANTREL_IPC__ = { invoke: () => Promise.reject(new Error('no bridge in this test')) };
    // The platform's thread: the worker's own reading runs here, answering as the worker does.
    setKeptReadingWorker(() => {
      const worker = {
        onmessage: null as ((event: { data: unknown }) => void) | null,
        onerror: null,
        terminate: () => undefined,
        postMessage: (markdown: string) =>
          void readForKeeping(codec, markdown).then((reading) => worker.onmessage?.({ data: { ok: true, ...reading } })),
      };
      return worker as unknown as Worker;
    });
  });
  afterEach(() => {
    delete window.__VANTREL_IPC__;
    vi.restoreAllMocks();
  });

  it('are stored sealed and read back as written', async () => {
    const { document } = await desktopCreateDocument({ title: 'Long', content: BODY });
    await keepReadingOf(document.docId, BODY);
    const [stored] = rows<{ value: string }>(db, `SELECT value FROM offline_meta WHERE key = 'parsed-body:' || ?`, document.docId);
    expect(stored.value).toMatch(/^vantrel-encrypted-v1:/);
    expect(stored.value).not.toContain('Paragraph 1 with');
    const read = await desktopReadParsedBody(document.docId);
    expect(read).toEqual({ digest: await markdownDigest(BODY), body: encodeParsedBody(codec.parse(BODY)) });
  });

  it("are held for a document's first read only, not for the reads that refresh it", async () => {
    const { document } = await desktopCreateDocument({ title: 'Long', content: BODY });
    await keepReadingOf(document.docId, BODY);
    const client = new QueryClient();
    await client.fetchQuery(documentQuery(document.docId));
    expect(desktopParsedBodies.take(document.docId, BODY)).not.toBeNull();
    await client.refetchQueries({ queryKey: queryKeys.document(document.docId) });
    expect(desktopParsedBodies.take(document.docId, BODY)).toBeNull();
  });

  it('give the loading editor the document that reading its body gives', async () => {
    const { document } = await desktopCreateDocument({ title: 'Long', content: BODY });
    await keepReadingOf(document.docId, BODY);
    const { markdown, kept } = await takeOnLoad(document.docId);
    expect(kept).not.toBeNull();
    const fromKept = new Editor({ extensions: createEditorExtensions('') });
    const fromMarkdown = new Editor({ extensions: createEditorExtensions('') });
    expect(setMarkdown(fromKept, markdown, kept)).toBe(false);
    expect(setMarkdown(fromMarkdown, markdown)).toBe(true);
    expect(fromKept.state.doc.toJSON()).toEqual(fromMarkdown.state.doc.toJSON());
    expect(codec.serialize(fromKept.state.doc)).toBe(codec.serialize(fromMarkdown.state.doc));
    // Each reading is handed over once.
    expect(desktopParsedBodies.take(document.docId, markdown)).toBeNull();
  });

  it('are never used for a body that changed after they were kept', async () => {
    const { document } = await desktopCreateDocument({ title: 'Long', content: BODY });
    await keepReadingOf(document.docId, BODY);
    await desktopUpdateDocument(document.docId, { title: 'Long', content: `${BODY}\n\nOne more line.`, expectedRevision: 1 });
    expect((await takeOnLoad(document.docId)).kept).toBeNull();
  });

  it('are never used for other text than the one read with them', async () => {
    const { document } = await desktopCreateDocument({ title: 'Long', content: BODY });
    await keepReadingOf(document.docId, BODY);
    await prepareParsedBody(document.docId, desktopGetDocument(document.docId));
    expect(desktopParsedBodies.take(document.docId, `${BODY} `)).toBeNull();
  });

  it('are read again from the Markdown when written by another version, or unreadable', async () => {
    const stale = JSON.parse(encodeParsedBody(codec.parse(BODY))) as { version: string };
    stale.version = '1:an earlier build';
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const read = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(read, BODY);
    for (const kept of [JSON.stringify(stale), '{"version":1,"doc":'] as const) {
      const editor = new Editor({ extensions: createEditorExtensions('') });
      expect(setMarkdown(editor, BODY, kept)).toBe(true);
      expect(editor.state.doc.toJSON()).toEqual(read.state.doc.toJSON());
    }
    expect(decodeParsedBody(codec.schema, JSON.stringify(stale))).toBeNull();
    // Reported by the kind of failure alone: the message of a failed JSON read quotes the body.
    expect(warn).toHaveBeenCalledWith('A kept reading of the body could not be used; the body is read again', 'SyntaxError');
  });

  it('are kept only for open documents and go with a deleted document', async () => {
    const { document: open } = await desktopCreateDocument({ title: 'Open', content: BODY });
    const { document: closed } = await desktopCreateDocument({ title: 'Closed', content: BODY });
    await keepReadingOf(open.docId, BODY);
    await keepReadingOf(closed.docId, BODY);
    await desktopPutEditorTabs({ tabs: [open.docId], activeDocId: open.docId });
    expect(keptKeys(db)).toEqual([`parsed-body:${open.docId}`]);

    await desktopTrashDocument(open.docId);
    await desktopPermanentlyDeleteDocument(open.docId, '');
    expect(keptKeys(db)).toEqual([]);
  });

  it('are written after a load that read the body, for the next load to take', async () => {
    const { document } = await desktopCreateDocument({ title: 'Long', content: BODY });
    desktopParsedBodies.keep(document.docId, BODY);
    await vi.waitFor(async () => expect(await desktopReadParsedBody(document.docId)).not.toBeNull(), { timeout: 10_000 });
    const { kept } = await takeOnLoad(document.docId);
    expect(decodeParsedBody(codec.schema, kept!)!.eq(codec.parse(BODY))).toBe(true);
  });

  it('follow a saved body once saves have stopped', async () => {
    const { document } = await desktopCreateDocument({ title: 'Long', content: BODY });
    await keepReadingOf(document.docId, BODY);
    const { document: saved } = await desktopUpdateDocument(document.docId, { title: 'Long', content: `${BODY}\n\nMore.`, expectedRevision: 1 });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    keepParsedBodyCurrent(saved);
    await vi.advanceTimersByTimeAsync(KEEP_AFTER_SAVE_MS - 1);
    expect((await desktopReadParsedBody(document.docId))!.digest).toBe(await markdownDigest(BODY));
    // Then the page's first idle moment, or at the latest ten seconds on.
    await vi.advanceTimersByTimeAsync(10_001);
    vi.useRealTimers();
    await vi.waitFor(async () => expect((await desktopReadParsedBody(document.docId))!.digest).toBe(await markdownDigest(saved.content)), {
      timeout: 10_000,
    });
    expect((await takeOnLoad(document.docId)).kept).not.toBeNull();
  });

  it('leave the entry kept before when the body cannot be read in a worker, and say so', async () => {
    setKeptReadingWorker(null);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { document } = await desktopCreateDocument({ title: 'Long', content: BODY });
    desktopParsedBodies.keep(document.docId, BODY);
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('The kept reading of a document could not be kept', 'Error'), { timeout: 10_000 });
    expect(await desktopReadParsedBody(document.docId)).toBeNull();
  });
});
