import { beforeEach, describe, expect, it } from 'vitest';
import {
  desktopAcceptDocumentShare,
  desktopCreateDocument,
  desktopGetDocument,
  desktopListDocuments,
  desktopMoveDocument,
  desktopPermanentlyDeleteDocument,
  desktopReorderDocuments,
  desktopSearchDocuments,
  desktopTrashDocument,
  desktopUnsyncedTrashLoss,
  desktopUpdateDocument,
} from '../../src/library/offline/store';
import { offlineWriteQueue } from '../../src/library/offline/queue';
import { searchSnippet } from '../../src/library/offline/documentQueries';
import {
  canonicalLowerCase,
  foldQueryForCandidates,
  foldQueryForSql,
  MAX_FOLD_PAIRS,
} from '../../src/library/offline/searchFolding';
import { scheduledDesktopSyncDelay } from '../../src/library/sync/engine';
import { answerServiceRequests } from './fakeService';
import { RemoteRequestError } from '../../src/library/sync/remoteRequestError';
import { ACCOUNT, row, rows, useStore } from './harness';
import { seedDocument, seedFolder, snapshotTables } from './fixtures';
import type { SqliteTestDatabase } from './sqliteDatabase';

let db: SqliteTestDatabase;
beforeEach(() => {
  db = useStore();
});

describe('update revision rule', () => {
  // [state, local, base, expected revision] -> resulting state, or the failure
  it.each([
    ['update', 4, 2, 4, 'update'],
    ['update', 4, 2, 2, 'document_revision_conflict'],
    ['clean', 3, 3, 3, 'update'],
    ['clean', 5, 3, 3, 'update'],
    ['clean', 1, 0, 0, 'document_revision_conflict'],
    ['clean', 2, 1, 3, 'document_revision_conflict'],
    ['create', 1, 0, 1, 'create'],
    ['conflict', 4, 3, 4, 'update'],
    ['conflict', 4, 3, 3, 'document_revision_conflict'],
    ['trash', 2, 1, 2, 'document_revision_conflict'],
  ])('%s row at %i/%i with expected %i -> %s', async (state, local, base, expected, outcome) => {
    seedDocument(db, { id: 'd', state, local, base, snapshot: state === 'conflict' ? '{"title":"theirs"}' : null });
    const attempt = desktopUpdateDocument('d', { title: '  New  ', content: 'body', expectedRevision: expected });
    if (outcome === 'document_revision_conflict') {
      const before = snapshotTables(db);
      await expect(attempt).rejects.toThrow(outcome);
      expect(snapshotTables(db)).toEqual(before);
      return;
    }
    const { document } = await attempt;
    expect(document).toMatchObject({ title: 'New', content: 'body', revision: local + 1 });
    expect(row(db, 'SELECT sync_state, remote_snapshot, change_seq FROM offline_documents')).toEqual({
      sync_state: outcome,
      remote_snapshot: null,
      change_seq: 6,
    });
    expect(scheduledDesktopSyncDelay()).toBe(20000);
  });

  it('keeps stored optional fields that the input leaves out', async () => {
    const { document } = await desktopCreateDocument({ title: 'T', theme: 'ocean' });
    await desktopUpdateDocument(document.docId, {
      title: 'T',
      content: 'x',
      expectedRevision: 1,
      coverPrompt: 'a lighthouse',
    });
    const { document: updated } = await desktopUpdateDocument(document.docId, { title: 'T', content: 'y', expectedRevision: 2 });
    expect(updated).toMatchObject({ theme: 'ocean', coverPrompt: 'a lighthouse', coverRatio: '2.35:1', revision: 3 });
    const { document: partial } = await desktopUpdateDocument(document.docId, { expectedRevision: 3 } as never);
    expect(partial).toMatchObject({ title: 'T', content: 'y', revision: 4 });
  });

  it('lets exactly one of two concurrent saves with the same revision win', async () => {
    seedDocument(db, { id: 'd', state: 'update', local: 2, base: 1 });
    const results = await Promise.allSettled([
      desktopUpdateDocument('d', { title: 'a', content: 'first', expectedRevision: 2 }),
      desktopUpdateDocument('d', { title: 'b', content: 'second', expectedRevision: 2 }),
    ]);
    expect(results.map((r) => r.status).sort()).toEqual(['fulfilled', 'rejected']);
    expect(row(db, 'SELECT local_revision FROM offline_documents')).toEqual({ local_revision: 3 });
  });

  it('replaces local image sources that already have a hosted copy, and announces them', async () => {
    const id = '0b7c9a52-3e1f-4a6b-9c2d-1e2f3a4b5c6d';
    db.raw
      .prepare(
        `INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, remote_url, created_at)
         VALUES (?, ?, 'image/png', 'AA==', 1, 'https://img.example/u/me/abcdef12.png', 'now')`,
      )
      .run(ACCOUNT, id);
    seedDocument(db, { id: 'd', state: 'update', local: 1, base: 1 });
    const announced: unknown[] = [];
    const listener = (event: Event) => announced.push((event as CustomEvent).detail);
    window.addEventListener('vantrel:desktop-image-uploaded', listener);
    const local = `vantrel-local-image://${id}`;
    const { document } = await desktopUpdateDocument('d', {
      title: 't',
      content: `![a](${local}) and ![b](${local})`,
      expectedRevision: 1,
    });
    window.removeEventListener('vantrel:desktop-image-uploaded', listener);
    expect(document.content).toBe('![a](https://img.example/u/me/abcdef12.png) and ![b](https://img.example/u/me/abcdef12.png)');
    expect(announced).toEqual([{ localURL: local, remoteURL: 'https://img.example/u/me/abcdef12.png' }]);
  });
});

describe('create and positions', () => {
  it.each([
    ['after the highest live order, ignoring trash', 'f', 4],
    ['first in an empty folder', 'empty', 0],
    ['at the root, where NULL matches NULL', null, 2],
  ])('places a new document %s', async (_name, folder, expected) => {
    seedFolder(db, { id: 'f' });
    seedFolder(db, { id: 'empty' });
    seedDocument(db, { id: 'a', folder: 'f', order: 0 });
    seedDocument(db, { id: 'b', folder: 'f', order: 3 });
    seedDocument(db, { id: 'c', folder: 'f', order: 9, state: 'trash' });
    seedDocument(db, { id: 'r', folder: null, order: 1 });
    const { document } = await desktopCreateDocument({ folderId: folder });
    expect(row(db, 'SELECT sort_order FROM offline_documents WHERE doc_id = ?', document.docId)).toEqual({
      sort_order: expected,
    });
  });

  it('writes a signed-in document as "create" and arms the synchronisation', async () => {
    const { document } = await desktopCreateDocument({ title: '  Plan ' });
    expect(document).toMatchObject({ title: 'Plan', theme: 'minimal', content: '', revision: 1, share: null });
    expect(document).not.toHaveProperty('remoteRevision');
    expect(row(db, 'SELECT sync_state, local_revision, base_revision, change_seq FROM offline_documents')).toEqual({
      sync_state: 'create',
      local_revision: 1,
      base_revision: 0,
      change_seq: 1,
    });
    expect(scheduledDesktopSyncDelay()).toBe(1500);
  });

  it('moves a document to the end of its new folder and marks the move for push', async () => {
    seedFolder(db, { id: 'f' });
    seedDocument(db, { id: 'a', folder: 'f', order: 7 });
    seedDocument(db, { id: 'd', folder: null });
    await desktopMoveDocument('d', 'f');
    expect(row(db, `SELECT folder_id, sort_order, folder_dirty, order_dirty FROM offline_documents WHERE doc_id = 'd'`)).toEqual(
      { folder_id: 'f', sort_order: 8, folder_dirty: 1, order_dirty: 1 },
    );
    await expect(desktopMoveDocument('d', 'missing')).rejects.toThrow('not_found');
    await expect(desktopMoveDocument('ghost', null)).rejects.toThrow('not_found');
  });
});

describe('reorder', () => {
  beforeEach(() => {
    seedDocument(db, { id: 'a', order: 0 });
    seedDocument(db, { id: 'b', order: 1 });
    seedDocument(db, { id: 'c', order: 2 });
    seedDocument(db, { id: 't', order: 3, state: 'trash' });
  });

  it.each([
    ['one document missing', ['c', 'a']],
    ['a stranger added', ['c', 'b', 'a', 'x']],
    ['a duplicate in place of a member', ['c', 'a', 'a']],
    ['a trashed document listed', ['c', 'b', 'a', 't']],
  ])('refuses %s with order_conflict and changes nothing', async (_name, docIds) => {
    const before = snapshotTables(db);
    await expect(desktopReorderDocuments('a', { folderId: null, docIds })).rejects.toThrow('order_conflict');
    expect(snapshotTables(db)).toEqual(before);
  });

  it('writes the new order in one go', async () => {
    await desktopReorderDocuments('a', { folderId: null, docIds: ['c', 'a', 'b'] });
    expect(rows(db, `SELECT doc_id, sort_order, order_dirty FROM offline_documents WHERE sync_state <> 'trash' ORDER BY sort_order`)).toEqual([
      { doc_id: 'c', sort_order: 0, order_dirty: 1 },
      { doc_id: 'a', sort_order: 1, order_dirty: 1 },
      { doc_id: 'b', sort_order: 2, order_dirty: 1 },
    ]);
    expect(scheduledDesktopSyncDelay()).toBe(20000);
  });
});

describe('trash and unsynced loss', () => {
  it.each([
    ['a never-pushed document with text', { state: 'create', base: 0, content: 'draft' }, { modified: 0, created: 1 }],
    ['an edited pushed document', { state: 'update', base: 2, local: 3, content: 'x' }, { modified: 1, created: 0 }],
    ['a blank new document', { state: 'create', base: 0, title: ' ', content: '\n\t' }, null],
    ['a clean pushed document', { state: 'clean', base: 2, content: 'x' }, null],
  ])('trashing %s', async (_name, seed, unsynced) => {
    seedDocument(db, { id: 'd', ...seed });
    if (unsynced) {
      await expect(desktopTrashDocument('d', {})).rejects.toMatchObject({ code: 'delete_sync_pending', unsynced });
      expect(row(db, 'SELECT sync_state FROM offline_documents')).toEqual({ sync_state: seed.state });
      await desktopTrashDocument('d', { discardUnsynced: true });
    } else {
      await desktopTrashDocument('d', {});
    }
    expect(row(db, 'SELECT sync_state FROM offline_documents')).toEqual({ sync_state: 'trash' });
  });

  it('counts unsynced documents inside folder subtrees, and again after a push attempt', async () => {
    seedFolder(db, { id: 'A' });
    seedFolder(db, { id: 'B', parent: 'A' });
    seedDocument(db, { id: 'd1', folder: 'B', state: 'create', base: 0, content: 'x' });
    seedDocument(db, { id: 'd2', state: 'update', base: 1, local: 2, content: 'y' });
    seedDocument(db, { id: 'd3', folder: 'A', state: 'conflict', content: 'z' });
    const sent: string[] = [];
    const stop = answerServiceRequests((method, path) => {
      sent.push(`${method} ${path}`);
      throw new RemoteRequestError(503);
    });
    try {
      const counts = await desktopUnsyncedTrashLoss([
        { kind: 'folder', id: 'A' },
        { kind: 'doc', id: 'd2' },
      ]);
      expect(counts).toEqual({ modified: 1, created: 1 });
      expect(sent).toEqual(['POST /api/documents']);
    } finally {
      stop();
    }
  });
});

describe('list and search', () => {
  it('lists root documents first, then by folder and order, with organisation metadata', async () => {
    seedFolder(db, { id: 'f' });
    seedDocument(db, { id: 'x', folder: 'f', order: 1 });
    seedDocument(db, { id: 'y', folder: 'f', order: 0 });
    seedDocument(db, { id: 'old', order: 0, updatedAt: '2026-01-01T00:00:00.000Z' });
    seedDocument(db, { id: 'new', order: 0, updatedAt: '2026-02-01T00:00:00.000Z' });
    seedDocument(db, { id: 'gone', state: 'trash' });
    seedDocument(db, { id: 'other', account: 'user-2' });
    db.raw
      .prepare(`INSERT INTO offline_meta (account_id, key, value) VALUES (?, 'document-organization-metadata', ?)`)
      .run(ACCOUNT, JSON.stringify({ y: { tags: ['idea'], organizedAt: null } }));
    const { documents } = await desktopListDocuments();
    expect(documents.map((d) => d.docId)).toEqual(['new', 'old', 'y', 'x']);
    expect(documents[2]).toMatchObject({ tags: ['idea'], organizedAt: null, sortOrder: 0 });
    expect(documents[0]).not.toHaveProperty('tags');
  });

  it('folds case beyond ASCII and binds the query as a value', async () => {
    seedDocument(db, { id: 'a', title: 'École du soir', content: 'Notes' });
    seedDocument(db, { id: 'b', title: 'Plain', content: 'We met at the ÉCOLE again' });
    seedDocument(db, { id: 'c', title: "O'Brien", content: "it's 100% done" });
    const search = async (q: string) => (await desktopSearchDocuments(q)).results.map((r) => r.docId).sort();
    expect(await search('école')).toEqual(['a', 'b']);
    expect(await search('  ÉcOlE ')).toEqual(['a', 'b']);
    expect(await search("o'brien")).toEqual(['c']);
    expect(await search('100%')).toEqual(['c']);
    expect(await search('   ')).toEqual([]);
    expect((await desktopSearchDocuments('école', 1)).results).toHaveLength(1);
  });

  it.each([
    ['Greek capitals with a final sigma', 'ΟΔΟΣ ΠΑΝΕΠΙΣΤΗΜΙΟΥ', 'οδος'],
    ['a Kelvin sign', 'a 5 \u212A drop', '5 k'],
    ['a capital sharp s', 'GROẞE Pläne', 'große'],
    ['a dotted capital I', 'İstanbul notes', 'i̇stanbul'],
    ['Cyrillic capitals', 'ПРИВЕТ мир', 'привет'],
  ])('finds a title written in %s', async (_name, title, query) => {
    seedDocument(db, { id: 'hit', title, content: '' });
    seedDocument(db, { id: 'miss', title: 'unrelated', content: 'nothing' });
    expect((await desktopSearchDocuments(query)).results.map((r) => r.docId)).toEqual(['hit']);
  });

  it.each([
    ['four characters matching at the second', 'abcd', 1, 1, 'abcd'],
    ['a match 100 characters into 500', 'x'.repeat(500), 100, 3, `…${'x'.repeat(163)}…`],
  ])('snippet for %s', (_name, content, position, length, snippet) => {
    expect(searchSnippet(content, position, length)).toBe(snippet);
  });

  it('uses the title as snippet when only the title matches', async () => {
    seedDocument(db, { id: 'a', title: 'Quarterly plan', content: 'nothing here' });
    const [result] = (await desktopSearchDocuments('PLAN')).results;
    expect(result).toMatchObject({ snippet: 'Quarterly plan', titleMatched: true, contentMatched: false });
  });
});

describe('get, delete and share', () => {
  it('fetches a document missing locally from the service and keeps it as a clean root row', async () => {
    const remote = { docId: 'r1', title: 'From cloud', content: 'c', theme: '', revision: 7, folderId: 'f9' };
    const stop = answerServiceRequests((_method, path) => {
      expect(path).toBe('/api/documents/r1');
      return { document: remote };
    });
    expect(await desktopGetDocument('r1')).toEqual({ document: remote });
    stop();
    expect(row(db, 'SELECT folder_id, local_revision, base_revision, sync_state, sort_order FROM offline_documents')).toEqual({
      folder_id: null,
      local_revision: 7,
      base_revision: 7,
      sync_state: 'clean',
      sort_order: 0,
    });
  });

  it('deletes permanently when the service has already forgotten the document, but not on other failures', async () => {
    seedDocument(db, { id: 'a', state: 'trash' });
    seedDocument(db, { id: 'b', state: 'trash' });
    const stop = answerServiceRequests((_method, path) => {
      throw new RemoteRequestError(path.includes('/a/') ? 404 : 500, 'boom');
    });
    await desktopPermanentlyDeleteDocument('a', 'DELETE');
    await expect(desktopPermanentlyDeleteDocument('b', 'DELETE')).rejects.toMatchObject({ status: 500, code: 'boom' });
    stop();
    expect(rows(db, 'SELECT doc_id FROM offline_documents')).toEqual([{ doc_id: 'b' }]);
  });

  it('stores only the share fields it knows, and refuses a trashed document', async () => {
    seedDocument(db, { id: 'd' });
    await desktopAcceptDocumentShare('d', {
      token: 'tok',
      access: 'view',
      requiresPassword: false,
      viewCount: 2,
      password: 'hunter2',
    } as never);
    expect(JSON.parse(row<{ share_json: string }>(db, 'SELECT share_json FROM offline_documents').share_json)).toEqual({
      token: 'tok',
      access: 'view',
      requiresPassword: false,
      viewCount: 2,
    });
    seedDocument(db, { id: 't', state: 'trash' });
    await expect(desktopAcceptDocumentShare('t', null)).rejects.toThrow('Document not found');
  });
});

describe('write queue', () => {
  it('keeps a store write from landing inside another queued task', async () => {
    seedDocument(db, { id: 'd', state: 'update', local: 1, base: 1 });
    const observed: number[] = [];
    const task = offlineWriteQueue(async () => {
      observed.push(row<{ local_revision: number }>(db, 'SELECT local_revision FROM offline_documents').local_revision);
      await new Promise((resolve) => setTimeout(resolve, 20));
      observed.push(row<{ local_revision: number }>(db, 'SELECT local_revision FROM offline_documents').local_revision);
    });
    const update = desktopUpdateDocument('d', { title: 't', content: 'c', expectedRevision: 1 });
    await Promise.all([task, update]);
    expect(observed).toEqual([1, 1]);
    expect(row(db, 'SELECT local_revision FROM offline_documents')).toEqual({ local_revision: 2 });
  });
});

describe('search folding', () => {
  it('gives every non-ASCII character that lower-cases differently a replacement for its lower case', () => {
    const missing: string[] = [];
    for (let codePoint = 0x80; codePoint <= 0x1ffff; codePoint += 1) {
      if (codePoint >= 0xd800 && codePoint <= 0xdfff) continue;
      const char = String.fromCodePoint(codePoint);
      const lower = canonicalLowerCase(char);
      if (lower === char) continue;
      const { pairs } = foldQueryForSql(lower);
      if (!pairs.some(([upper, folded]) => upper === char && folded === lower)) missing.push(codePoint.toString(16));
    }
    expect(missing).toEqual([]);
  });

  it.each([
    ['a short query whole', 'école', 'école'],
    [
      'a sentence needing more pairs by its longest prefix within the bound',
      'съешь же ещё этих мягких французских булок',
      'съешь же ещё этих мягких ',
    ],
    ['without splitting a character outside the BMP', '𐐨'.repeat(3) + 'абвгдежзийклмнопрст', '𐐨𐐨𐐨абвгдежзийклмно'],
  ])('narrows the candidate query for %s', (_name, query, needle) => {
    const folded = foldQueryForCandidates(query);
    expect(folded.needle).toBe(needle);
    expect(folded.pairs.length).toBeLessThanOrEqual(MAX_FOLD_PAIRS);
    // The prefix is the longest that fits: one more character would not.
    const longer = [...query].slice(0, [...needle].length + 1).join('');
    if (needle !== query) expect(foldQueryForSql(longer).pairs.length).toBeGreaterThan(MAX_FOLD_PAIRS);
  });
});
