// Folder scenarios of the store: depth, moves and trashing subtrees.
import assert from 'node:assert/strict';
import {
  desktopCreateFolder,
  desktopDeleteFolder,
  desktopDeleteMany,
  desktopListDocuments,
  desktopListFolders,
  desktopMoveFolder,
  desktopMoveMany,
  desktopTrashDocument,
  desktopUnsyncedTrashLoss,
} from '../../src/library/offline/store';
import {
  documentFields,
  insertChain,
  insertDocument,
  insertFolder,
  refusesUnchanged,
  type SeedDocument,
  select,
} from './accountRows';
import type { StoreScenario } from './storeScenarios';

export const folders: StoreScenario = {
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

export const trash: StoreScenario = {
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
