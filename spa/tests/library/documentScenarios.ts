// Document scenarios of the store: create, read, update, reorder, search and
// editor tabs, then the remaining operations (folder renames, organizer
// folders, shares, documents fetched from or deleted at the service, hosted
// image sources).
import assert from 'node:assert/strict';
import {
  desktopCreateDocument,
  desktopAcceptDocumentShare,
  desktopDeleteEmptyOrganizerFolder,
  desktopGetDocument,
  desktopGetEditorTabs,
  desktopListDocuments,
  desktopMoveDocument,
  desktopPermanentlyDeleteDocument,
  desktopPutEditorTabs,
  desktopRenameFolder,
  desktopReorderDocuments,
  desktopSearchDocuments,
  desktopUpdateDocument,
} from '../../src/library/offline/store';
import { answerServiceRequests } from './fakeService';
import { RemoteRequestError } from '../../src/library/sync/remoteRequestError';
import { documentFields, insertDocument, insertFolder, refusesUnchanged, select } from './accountRows';
import type { StoreScenario } from './storeScenarios';

// Text a user may well write: accents, CJK, emoji outside the BMP, CRLF,
// tabs, quotes, a backslash and JSON-looking text.
export const AWKWARD_TEXT = 'Été — 日本語 🦊👩🏽‍💻\r\n\t"quoted" \'single\' back\\slash {"k": [1, 2]} 100% $1 ?';

export const documents: StoreScenario = {
  name: 'creates, reads, lists and updates documents under the revision rule',
  async run(db, account) {
    const { document } = await desktopCreateDocument({ title: '  Plan ' });
    assert.deepEqual(
      [document.title, document.theme, document.content, document.revision, document.share],
      ['Plan', 'minimal', '', 1, null],
    );
    assert.deepEqual(await documentFields(db, account, document.docId, 'sync_state, local_revision, base_revision, change_seq'), {
      sync_state: 'create',
      local_revision: 1,
      base_revision: 0,
      change_seq: 1,
    });
    const { document: saved } = await desktopUpdateDocument(document.docId, {
      title: 'Plan',
      content: AWKWARD_TEXT,
      expectedRevision: 1,
    });
    assert.equal(saved.revision, 2);
    assert.deepEqual((await desktopGetDocument(document.docId)).document, saved);
    await assert.rejects(desktopUpdateDocument(document.docId, { title: 'x', content: 'stale', expectedRevision: 1 }), {
      message: 'document_revision_conflict',
    });
    assert.equal((await desktopGetDocument(document.docId)).document.content, AWKWARD_TEXT);

    // [stored state, local, base, expected revision] -> resulting state, or the refusal
    const cases: [string, number, number, number, string][] = [
      ['update', 4, 2, 4, 'update'],
      ['update', 4, 2, 2, 'document_revision_conflict'],
      ['clean', 5, 3, 3, 'update'],
      ['clean', 1, 0, 0, 'document_revision_conflict'],
      ['create', 1, 0, 1, 'create'],
      ['conflict', 4, 3, 4, 'update'],
      ['trash', 2, 1, 2, 'document_revision_conflict'],
    ];
    for (const [index, [state, local, base, expected, outcome]] of cases.entries()) {
      const id = `rule-${index}`;
      const label = `${state} ${local}/${base} expecting ${expected}`;
      const snapshot = state === 'conflict' ? '{"title":"theirs"}' : null;
      await insertDocument(db, account, { id, state, local, base, snapshot });
      const attempt = () => desktopUpdateDocument(id, { title: '  New  ', content: 'body', expectedRevision: expected });
      if (outcome === 'document_revision_conflict') {
        await refusesUnchanged(db, account, attempt, outcome);
        continue;
      }
      const { document: updated } = await attempt();
      assert.deepEqual([updated.title, updated.revision], ['New', local + 1], label);
      assert.deepEqual(
        await documentFields(db, account, id, 'sync_state, remote_snapshot, change_seq'),
        { sync_state: outcome, remote_snapshot: null, change_seq: 6 },
        label,
      );
    }

    const results = await Promise.allSettled([
      desktopUpdateDocument('rule-0', { title: 'a', content: 'first', expectedRevision: 5 }),
      desktopUpdateDocument('rule-0', { title: 'b', content: 'second', expectedRevision: 5 }),
    ]);
    assert.deepEqual(results.map((r) => r.status).sort(), ['fulfilled', 'rejected']);

    await insertFolder(db, account, { id: 'f' });
    await insertDocument(db, account, { id: 'in-f', folder: 'f', order: 7 });
    await insertDocument(db, account, { id: 'gone', state: 'trash', updatedAt: '2030-01-01T00:00:00.000Z' });
    await desktopMoveDocument(document.docId, 'f');
    assert.deepEqual(
      await documentFields(db, account, document.docId, 'folder_id, sort_order, folder_dirty, order_dirty'),
      { folder_id: 'f', sort_order: 8, folder_dirty: 1, order_dirty: 1 },
    );
    await assert.rejects(desktopMoveDocument(document.docId, 'missing'), { message: 'not_found' });
    // Root documents come first (their order among themselves follows edit times), then each folder's in order.
    const listed = (await desktopListDocuments()).documents;
    assert.deepEqual(
      listed.slice(0, -2).map((d) => d.docId).sort(),
      ['rule-0', 'rule-1', 'rule-2', 'rule-3', 'rule-4', 'rule-5'],
    );
    assert.deepEqual(
      listed.slice(-2).map((d) => [d.docId, d.folderId, d.sortOrder]),
      [
        ['in-f', 'f', 7],
        [document.docId, 'f', 8],
      ],
    );
  },
};

export const reorder: StoreScenario = {
  name: 'reorders a folder all at once or not at all',
  async run(db, account) {
    for (const [order, id] of ['a', 'b', 'c'].entries()) await insertDocument(db, account, { id, order });
    await insertDocument(db, account, { id: 't', order: 3, state: 'trash' });
    for (const docIds of [['c', 'a'], ['c', 'b', 'a', 'x'], ['c', 'a', 'a'], ['c', 'b', 'a', 't']]) {
      await refusesUnchanged(db, account, () => desktopReorderDocuments('a', { folderId: null, docIds }), 'order_conflict');
    }
    await desktopReorderDocuments('a', { folderId: null, docIds: ['c', 'a', 'b'] });
    assert.deepEqual(
      await select(
        db,
        `SELECT doc_id, sort_order, order_dirty FROM offline_documents WHERE account_id = $1 AND sync_state <> 'trash' ORDER BY sort_order`,
        account,
      ),
      [
        { doc_id: 'c', sort_order: 0, order_dirty: 1 },
        { doc_id: 'a', sort_order: 1, order_dirty: 1 },
        { doc_id: 'b', sort_order: 2, order_dirty: 1 },
      ],
    );
  },
};

export const search: StoreScenario = {
  name: 'searches with case folded beyond ASCII and the query bound as a value',
  async run(db, account) {
    await insertDocument(db, account, { id: 'ecole', title: 'École du soir', content: 'Notes' });
    await insertDocument(db, account, { id: 'met', title: 'Plain', content: 'We met at the ÉCOLE again' });
    await insertDocument(db, account, { id: 'quote', title: "O'Brien", content: "it's 100% done" });
    await insertDocument(db, account, { id: 'plan', title: 'Quarterly plan', content: 'nothing here' });
    await insertDocument(db, account, { id: 'binned', title: 'École trashed', state: 'trash' });
    const folded: [string, string][] = [
      ['ΟΔΟΣ ΠΑΝΕΠΙΣΤΗΜΙΟΥ', 'οδος'],
      ['a 5 \u212A drop', '5 k'],
      ['GROẞE Pläne', 'große'],
      ['İstanbul notes', 'i̇stanbul'],
      ['ПРИВЕТ мир', 'привет'],
      // A pasted sentence needing more replacements than one candidate query may nest.
      ['СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК, ДА ВЫПЕЙ ЧАЮ', 'съешь же ещё этих мягких французских булок, да выпей чаю'],
    ];
    for (const [index, [title]] of folded.entries()) await insertDocument(db, account, { id: `fold-${index}`, title });

    const found = async (query: string, limit?: number) =>
      (await desktopSearchDocuments(query, limit)).results.map((r) => r.docId).sort();
    const cases: [string, string[]][] = [
      ['école', ['ecole', 'met']],
      ['  ÉcOlE ', ['ecole', 'met']],
      ["o'brien", ['quote']],
      ['100%', ['quote']],
      ['_', []],
      ['   ', []],
      ...folded.map(([, query], index): [string, string[]] => [query, [`fold-${index}`]]),
    ];
    for (const [query, expected] of cases) assert.deepEqual(await found(query), expected, query);
    assert.equal((await found('école', 1)).length, 1);
    const [titleOnly] = (await desktopSearchDocuments('PLAN')).results;
    assert.deepEqual(
      [titleOnly.docId, titleOnly.snippet, titleOnly.titleMatched, titleOnly.contentMatched],
      ['plan', 'Quarterly plan', true, false],
    );
  },
};

export const editorTabs: StoreScenario = {
  name: 'keeps the editor tabs per account',
  async run() {
    assert.deepEqual(await desktopGetEditorTabs(), { tabs: [], activeDocId: null });
    await desktopPutEditorTabs({ tabs: ['a', 'b'], activeDocId: 'b' });
    await desktopPutEditorTabs({ tabs: ['b', 'ü'], activeDocId: 'ü' });
    assert.deepEqual(await desktopGetEditorTabs(), { tabs: ['b', 'ü'], activeDocId: 'ü' });
  },
};

export const otherOperations: StoreScenario = {
  name: 'renames folders, shares, fetches from the service, deletes for good and swaps hosted image sources',
  async run(db, account) {
    await insertFolder(db, account, { id: 'new', state: 'create' });
    await insertFolder(db, account, { id: 'old' });
    await insertFolder(db, account, { id: 'dead', state: 'delete' });
    assert.equal((await desktopRenameFolder('new', ' Drafts ')).folder.name, 'Drafts');
    await desktopRenameFolder('old', 'Archive');
    await assert.rejects(desktopRenameFolder('dead', 'Back'), { message: 'Folder not found' });
    assert.deepEqual(
      await select(db, 'SELECT folder_id, name, sync_state FROM offline_folders WHERE account_id = $1 ORDER BY folder_id', account),
      [
        { folder_id: 'dead', name: 'dead', sync_state: 'delete' },
        { folder_id: 'new', name: 'Drafts', sync_state: 'create' },
        { folder_id: 'old', name: 'Archive', sync_state: 'update' },
      ],
    );
    await db.execute(`UPDATE offline_folders SET organizer_kind = 'smart' WHERE account_id = $1 AND folder_id = 'old'`, [account]);
    assert.deepEqual(await desktopDeleteEmptyOrganizerFolder('new'), { deleted: false });
    assert.deepEqual(await desktopDeleteEmptyOrganizerFolder('old'), { deleted: true });

    await insertDocument(db, account, { id: 'shared' });
    const share = { token: 'tok', access: 'view', requiresPassword: false, viewCount: 2 };
    await desktopAcceptDocumentShare('shared', { ...share, password: 'hunter2' } as never);
    const stored = (await documentFields(db, account, 'shared', 'share_json')) as { share_json: string };
    assert.deepEqual(JSON.parse(stored.share_json), share);

    const remote = { docId: 'r1', title: 'From cloud', content: 'c', theme: '', revision: 7, folderId: 'f9' };
    const stopService = answerServiceRequests((_method, path) => {
      if (path === '/api/documents/r1') return { document: remote };
      throw new RemoteRequestError(path.includes('/gone/') ? 404 : 500, 'boom');
    });
    assert.deepEqual(await desktopGetDocument('r1'), { document: remote });
    assert.deepEqual(await documentFields(db, account, 'r1', 'folder_id, local_revision, base_revision, sync_state'), {
      folder_id: null,
      local_revision: 7,
      base_revision: 7,
      sync_state: 'clean',
    });
    await insertDocument(db, account, { id: 'gone', state: 'trash' });
    await insertDocument(db, account, { id: 'kept', state: 'trash' });
    await desktopPermanentlyDeleteDocument('gone', 'DELETE');
    await assert.rejects(desktopPermanentlyDeleteDocument('kept', 'DELETE'), { code: 'boom' });
    stopService();
    assert.equal(await documentFields(db, account, 'gone', 'doc_id'), undefined);
    assert.deepEqual(await documentFields(db, account, 'kept', 'doc_id'), { doc_id: 'kept' });

    const imageId = '0b7c9a52-3e1f-4a6b-9c2d-1e2f3a4b5c6d';
    const hosted = 'https://img.example/u/me/abcdef12.png';
    await db.execute(
      `INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, remote_url, created_at)
       VALUES ($1, $2, 'image/png', 'AA==', 1, $3, 'now')`,
      [account, imageId, hosted],
    );
    const local = `vantrel-local-image://${imageId}`;
    const { document } = await desktopUpdateDocument('shared', { title: 't', content: `![a](${local})`, expectedRevision: 1 });
    assert.equal(document.content, `![a](${hosted})`);
  },
};
