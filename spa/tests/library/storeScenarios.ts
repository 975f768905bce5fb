// The offline store's main operations as scenarios that run against any
// SqlDatabase: better-sqlite3 in the page tests, the shell's SQL plug-in (an
// older SQLite, values carried as JSON, one statement per call) in the shell
// end-to-end test. Both must give the same answers and leave the same rows.
// Each scenario works inside its own account, so they can share one database.
import assert from 'node:assert/strict';
import { setSessionAccountReader } from '../../src/library/offline/account';
import type { SqlDatabase } from '../../src/library/offline/sql';
import {
  desktopCreateDocument,
  desktopAcceptDocumentShare,
  desktopCreateFolder,
  desktopDeleteEmptyOrganizerFolder,
  desktopDeleteFolder,
  desktopDeleteMany,
  desktopGetDocument,
  desktopGetEditorTabs,
  desktopListDocuments,
  desktopListFolders,
  desktopListLocalTrashedDocuments,
  desktopMoveDocument,
  desktopMoveFolder,
  desktopMoveMany,
  desktopPermanentlyDeleteDocument,
  desktopPutEditorTabs,
  desktopRenameFolder,
  desktopReorderDocuments,
  desktopRestoreLocalTrashedDocument,
  desktopSearchDocuments,
  desktopTrashDocument,
  desktopUnsyncedTrashLoss,
  desktopUpdateDocument,
} from '../../src/library/offline/store';
import {
  configureDesktopLocalMode,
  DESKTOP_LOCAL_ACCOUNT_ID,
  leaveDesktopLocalMode,
  lockDesktopLocalMode,
  unlockDesktopLocalMode,
} from '../../src/library/localMode/localMode';
import { setRemoteRequester, takeSyncEntryCalls } from '../../src/library/sync/engine';
import { RemoteRequestError } from '../../src/library/sync/remoteRequestError';
import {
  documentFields,
  insertChain,
  insertDocument,
  insertFolder,
  refusesUnchanged,
  type SeedDocument,
  select,
} from './accountRows';

export interface StoreScenario {
  name: string;
  run(db: SqlDatabase, account: string): Promise<void>;
}

/** Signs `account` in (local mode left) and runs the scenario. */
export async function runStoreScenario(scenario: StoreScenario, db: SqlDatabase, account: string): Promise<void> {
  setSessionAccountReader(async () => account);
  leaveDesktopLocalMode();
  takeSyncEntryCalls();
  try {
    await scenario.run(db, account);
  } finally {
    leaveDesktopLocalMode();
  }
}

// Text a user may well write: accents, CJK, emoji outside the BMP, CRLF,
// tabs, quotes, a backslash and JSON-looking text.
const AWKWARD_TEXT = 'Été — 日本語 🦊👩🏽‍💻\r\n\t"quoted" \'single\' back\\slash {"k": [1, 2]} 100% $1 ?';

const documents: StoreScenario = {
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

const folders: StoreScenario = {
  name: 'keeps folders within the depth limit and refuses moves into themselves',
  async run(db, account) {
    const level7 = await insertChain(db, account, 'f', 7);
    const { folder } = await desktopCreateFolder({ name: ' child ', parentFolderId: level7 });
    assert.deepEqual([folder.name, folder.parentFolderId, folder.organizerKind], ['child', level7, null]);
    const deeper = () => desktopCreateFolder({ name: 'deeper', parentFolderId: folder.folderId });
    await refusesUnchanged(db, account, deeper, 'too_deep');

    const target = await insertChain(db, account, 't', 4);
    await insertChain(db, account, 'm', 4);
    await desktopMoveFolder('m1', target);
    assert.deepEqual(
      await select(db, `SELECT parent_folder_id, sync_state FROM offline_folders WHERE account_id = $1 AND folder_id = 'm1'`, account),
      [{ parent_folder_id: target, sync_state: 'update' }],
    );
    const tooDeep = await insertChain(db, account, 'u', 5);
    await insertChain(db, account, 'n', 4);
    await refusesUnchanged(db, account, () => desktopMoveFolder('n1', tooDeep), 'too_deep');

    for (const [moved, into, code] of [
      ['t1', 't1', 'invalid_move'],
      ['t1', 'm3', 'invalid_move'],
      ['t1', 'nowhere', 'not_found'],
      ['ghost', null, 'not_found'],
    ] as const) {
      await refusesUnchanged(db, account, () => desktopMoveFolder(moved, into), code);
    }
    const listed = (await desktopListFolders()).folders;
    assert.equal(listed.length, 7 + 1 + 4 + 4 + 5 + 4);
    assert.equal(listed.find((f) => f.folderId === 'm1')?.parentFolderId, target);

    await insertDocument(db, account, { id: 'a', order: 0 });
    await insertDocument(db, account, { id: 'b', order: 1 });
    await insertDocument(db, account, { id: 'in', folder: 'n4', order: 5 });
    for (const [bad, into, code] of [
      [{ kind: 'doc', id: 'ghost' }, 'n4', 'not_found'],
      [{ kind: 'folder', id: 'n1' }, 'n3', 'invalid_move'],
      [{ kind: 'folder', id: 'n1' }, 'u5', 'too_deep'],
    ] as const) {
      await refusesUnchanged(db, account, () => desktopMoveMany([{ kind: 'doc', id: 'a' }, bad], into), code);
    }
    await desktopMoveMany(
      [
        { kind: 'doc', id: 'b' },
        { kind: 'doc', id: 'a' },
        { kind: 'doc', id: 'b' },
        { kind: 'folder', id: 'u4' },
      ],
      'n4',
    );
    assert.deepEqual(
      await select(db, 'SELECT doc_id, folder_id, sort_order FROM offline_documents WHERE account_id = $1 ORDER BY doc_id', account),
      [
        { doc_id: 'a', folder_id: 'n4', sort_order: 7 },
        { doc_id: 'b', folder_id: 'n4', sort_order: 6 },
        { doc_id: 'in', folder_id: 'n4', sort_order: 5 },
      ],
    );
    assert.deepEqual(
      await select(db, `SELECT parent_folder_id FROM offline_folders WHERE account_id = $1 AND folder_id = 'u4'`, account),
      [{ parent_folder_id: 'n4' }],
    );
  },
};

const reorder: StoreScenario = {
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

const trash: StoreScenario = {
  name: 'trashes documents and folder subtrees, guarding unsynced writing',
  async run(db, account) {
    const cases: [string, Partial<SeedDocument>, { modified: number; created: number } | null][] = [
      ['never-pushed', { state: 'create', base: 0, content: 'draft' }, { modified: 0, created: 1 }],
      ['edited', { state: 'update', base: 2, local: 3, content: 'x' }, { modified: 1, created: 0 }],
      ['blank', { state: 'create', base: 0, title: ' ', content: '\n\t' }, null],
      ['clean', { state: 'clean', base: 2, content: 'x' }, null],
    ];
    for (const [id, seed, unsynced] of cases) {
      await insertDocument(db, account, { id, ...seed });
      if (unsynced) {
        await assert.rejects(desktopTrashDocument(id, {}), { code: 'delete_sync_pending', unsynced });
        await desktopTrashDocument(id, { discardUnsynced: true });
      } else {
        await desktopTrashDocument(id, {});
      }
    }
    assert.deepEqual(
      await select(db, `SELECT DISTINCT sync_state FROM offline_documents WHERE account_id = $1`, account),
      [{ sync_state: 'trash' }],
    );
    assert.deepEqual((await desktopListDocuments()).documents, []);

    await insertFolder(db, account, { id: 'P' });
    await insertFolder(db, account, { id: 'A', parent: 'P' });
    await insertFolder(db, account, { id: 'B', parent: 'A', state: 'create' });
    await insertDocument(db, account, { id: 'd', folder: 'B' });
    await insertDocument(db, account, { id: 'held', folder: 'A', state: 'conflict' });
    await refusesUnchanged(db, account, () => desktopDeleteFolder('A', {}), 'folder_delete_sync_conflict');
    await insertDocument(db, account, { id: 'draft', folder: 'B', state: 'create', base: 0, content: 'x' });
    assert.deepEqual(await desktopUnsyncedTrashLoss([{ kind: 'folder', id: 'P' }]), { modified: 0, created: 1 });
    const withUnknown = () => desktopDeleteMany([{ kind: 'folder', id: 'A' }, { kind: 'doc', id: 'nope' }], {});
    await refusesUnchanged(db, account, withUnknown, 'not_found');
    await desktopDeleteMany([{ kind: 'doc', id: 'draft' }], { discardUnsynced: true });
    await db.execute(`UPDATE offline_documents SET sync_state = 'clean' WHERE account_id = $1 AND doc_id = 'held'`, [account]);
    await desktopDeleteFolder('A', {});
    for (const id of ['d', 'held']) {
      assert.deepEqual(await documentFields(db, account, id, 'folder_id, sync_state'), { folder_id: 'P', sync_state: 'trash' }, id);
    }
    assert.deepEqual(
      await select(db, 'SELECT folder_id, sync_state FROM offline_folders WHERE account_id = $1 ORDER BY folder_id', account),
      [
        { folder_id: 'A', sync_state: 'delete' },
        { folder_id: 'P', sync_state: 'clean' },
      ],
    );
  },
};

const search: StoreScenario = {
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

const editorTabs: StoreScenario = {
  name: 'keeps the editor tabs per account',
  async run() {
    assert.deepEqual(await desktopGetEditorTabs(), { tabs: [], activeDocId: null });
    await desktopPutEditorTabs({ tabs: ['a', 'b'], activeDocId: 'b' });
    await desktopPutEditorTabs({ tabs: ['b', 'ü'], activeDocId: 'ü' });
    assert.deepEqual(await desktopGetEditorTabs(), { tabs: ['b', 'ü'], activeDocId: 'ü' });
  },
};

const otherOperations: StoreScenario = {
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
    setRemoteRequester(async (path) => {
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
    await assert.rejects(desktopPermanentlyDeleteDocument('kept', 'DELETE'), { message: 'boom' });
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

const PASSWORD = 'local library password';
const SEALED = /^vantrel-encrypted-v1:/;

const localLibrary: StoreScenario = {
  name: 'seals the local library, refuses it while locked and reads it back once unlocked',
  async run(db) {
    await configureDesktopLocalMode(PASSWORD);
    const { folder } = await desktopCreateFolder({ name: 'Été' });
    const { document } = await desktopCreateDocument({ title: 'Diary', folderId: folder.folderId });
    const { document: saved } = await desktopUpdateDocument(document.docId, {
      title: 'Diary 日記',
      content: AWKWARD_TEXT,
      expectedRevision: 1,
    });
    const { document: other } = await desktopCreateDocument({ title: 'Scrap', content: 'to the bin' });
    await desktopPutEditorTabs({ tabs: [document.docId], activeDocId: document.docId });

    const stored = await select<Record<string, unknown>>(
      db,
      'SELECT title, theme, content, sync_state, local_revision FROM offline_documents WHERE account_id = $1 AND doc_id = $2',
      DESKTOP_LOCAL_ACCOUNT_ID,
      document.docId,
    );
    assert.match(String(stored[0].title), SEALED);
    assert.match(String(stored[0].content), SEALED);
    assert.deepEqual([stored[0].sync_state, stored[0].local_revision], ['clean', 2]);

    await desktopTrashDocument(other.docId, {});
    const trashed = (await desktopListLocalTrashedDocuments()).documents;
    assert.deepEqual(trashed.map((d) => [d.docId, d.title]), [[other.docId, 'Scrap']]);
    assert.equal((await desktopRestoreLocalTrashedDocument(other.docId)).document.title, 'Scrap');

    lockDesktopLocalMode();
    for (const read of [() => desktopGetDocument(document.docId), () => desktopListDocuments(), () => desktopGetEditorTabs()]) {
      await assert.rejects(read(), { message: 'local_mode_locked' });
    }
    await assert.rejects(unlockDesktopLocalMode('not the password'), { message: 'local_mode_password_invalid' });
    await unlockDesktopLocalMode(PASSWORD);

    assert.deepEqual((await desktopGetDocument(document.docId)).document, saved);
    assert.deepEqual(
      (await desktopListDocuments()).documents.map((d) => [d.title, d.folderId]).sort(),
      [
        ['Diary 日記', folder.folderId],
        ['Scrap', null],
      ],
    );
    assert.deepEqual((await desktopListFolders()).folders.map((f) => f.name), ['Été']);
    assert.deepEqual(await desktopGetEditorTabs(), { tabs: [document.docId], activeDocId: document.docId });
    assert.deepEqual((await desktopSearchDocuments('日本語')).results.map((r) => r.docId), [document.docId]);
  },
};

export const STORE_SCENARIOS: readonly StoreScenario[] = [
  documents,
  folders,
  reorder,
  trash,
  search,
  editorTabs,
  otherOperations,
  localLibrary,
];
