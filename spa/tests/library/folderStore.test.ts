import { beforeEach, describe, expect, it } from 'vitest';
import {
  desktopCreateFolder,
  desktopDeleteEmptyOrganizerFolder,
  desktopDeleteFolder,
  desktopDeleteMany,
  desktopListFolders,
  desktopMoveFolder,
  desktopMoveMany,
  desktopRenameFolder,
} from '../../src/library/offline/store';
import { scheduledDesktopSyncDelay } from '../../src/library/sync/engine';
import { row, rows, useStore } from './harness';
import { seedChain, seedDocument, seedFolder, snapshotTables } from './fixtures';
import type { SqliteTestDatabase } from './sqliteDatabase';

let db: SqliteTestDatabase;
beforeEach(() => {
  db = useStore();
});

describe('folder depth', () => {
  it.each([
    [7, 'created'],
    [8, 'too_deep'],
  ])('creating inside a folder at level %i -> %s', async (parentLevel, outcome) => {
    const parent = seedChain(db, 'f', parentLevel);
    const attempt = desktopCreateFolder({ name: 'child', parentFolderId: parent });
    if (outcome === 'too_deep') {
      await expect(attempt).rejects.toThrow('too_deep');
      expect(row(db, 'SELECT COUNT(*) AS n FROM offline_folders')).toEqual({ n: parentLevel });
    } else {
      const { folder } = await attempt;
      expect(folder).toMatchObject({ name: 'child', parentFolderId: parent, organizerKind: null });
    }
  });

  it.each([
    [4, null],
    [5, 'too_deep'],
  ])('moving a folder with three levels below it into level %i -> %s', async (targetLevel, failure) => {
    const target = seedChain(db, 't', targetLevel);
    seedChain(db, 'm', 4);
    const attempt = desktopMoveFolder('m1', target);
    if (failure) {
      const before = snapshotTables(db);
      await expect(attempt).rejects.toThrow(failure);
      expect(snapshotTables(db)).toEqual(before);
    } else {
      await attempt;
      expect(row(db, `SELECT parent_folder_id, sync_state FROM offline_folders WHERE folder_id = 'm1'`)).toEqual({
        parent_folder_id: target,
        sync_state: 'update',
      });
    }
  });

  it.each([
    ['into itself', 'a1', 'invalid_move'],
    ['into its own descendant', 'a3', 'invalid_move'],
    ['into a folder without a row', 'nowhere', 'not_found'],
  ])('refuses a move %s', async (_name, target, code) => {
    seedChain(db, 'a', 3);
    await expect(desktopMoveFolder('a1', target)).rejects.toThrow(code);
    await expect(desktopMoveFolder('ghost', null)).rejects.toThrow('not_found');
  });
});

describe('folder rows', () => {
  it('renames under the write rule: "create" stays, others become "update", deleted rows are left alone', async () => {
    seedFolder(db, { id: 'new', state: 'create' });
    seedFolder(db, { id: 'old', state: 'clean' });
    seedFolder(db, { id: 'dead', state: 'delete' });
    expect((await desktopRenameFolder('new', ' Drafts ')).folder.name).toBe('Drafts');
    await desktopRenameFolder('old', 'Archive');
    await expect(desktopRenameFolder('dead', 'Back')).rejects.toThrow('Folder not found');
    expect(rows(db, 'SELECT folder_id, name, sync_state FROM offline_folders ORDER BY folder_id')).toEqual([
      { folder_id: 'dead', name: 'dead', sync_state: 'delete' },
      { folder_id: 'new', name: 'Drafts', sync_state: 'create' },
      { folder_id: 'old', name: 'Archive', sync_state: 'update' },
    ]);
    expect((await desktopListFolders()).folders.map((f) => f.folderId)).toEqual(['old', 'new']);
  });
});

describe('deleting folders', () => {
  it('trashes the subtree\'s documents into the surviving parent and marks or drops the folders', async () => {
    seedFolder(db, { id: 'P' });
    seedFolder(db, { id: 'A', parent: 'P' });
    seedFolder(db, { id: 'B', parent: 'A', state: 'create' });
    seedDocument(db, { id: 'd', folder: 'B' });
    seedDocument(db, { id: 'old', folder: 'A', state: 'trash', updatedAt: '2025-05-05T00:00:00.000Z' });
    await desktopDeleteFolder('A', {});
    expect(rows(db, 'SELECT doc_id, folder_id, sync_state, updated_at FROM offline_documents ORDER BY doc_id')).toEqual([
      { doc_id: 'd', folder_id: 'P', sync_state: 'trash', updated_at: expect.not.stringMatching(/^2026-01-01/) },
      { doc_id: 'old', folder_id: 'P', sync_state: 'trash', updated_at: '2025-05-05T00:00:00.000Z' },
    ]);
    expect(rows(db, 'SELECT folder_id, sync_state FROM offline_folders ORDER BY folder_id')).toEqual([
      { folder_id: 'A', sync_state: 'delete' },
      { folder_id: 'P', sync_state: 'clean' },
    ]);
    expect(scheduledDesktopSyncDelay()).toBe(1500);
  });

  it.each([
    ['a conflicted document', { state: 'conflict' }, 'folder_delete_sync_conflict'],
    ['an unsynced document', { state: 'create', base: 0, content: 'draft' }, 'delete_sync_pending'],
  ])('refuses to delete a folder holding %s and writes nothing', async (_name, seed, code) => {
    seedFolder(db, { id: 'A' });
    seedFolder(db, { id: 'B', parent: 'A' });
    seedDocument(db, { id: 'd', folder: 'B', ...seed });
    const before = snapshotTables(db);
    await expect(desktopDeleteFolder('A', {})).rejects.toThrow(code);
    await expect(desktopDeleteMany([{ kind: 'folder', id: 'A' }], {})).rejects.toThrow(code);
    expect(snapshotTables(db)).toEqual(before);
  });

  it('deletes an empty organizer folder only when no document row, trashed or not, is inside', async () => {
    seedFolder(db, { id: 'busy', organizer: 'smart' });
    seedDocument(db, { id: 't', folder: 'busy', state: 'trash' });
    seedFolder(db, { id: 'empty', organizer: 'activity' });
    seedFolder(db, { id: 'plain' });
    expect(await desktopDeleteEmptyOrganizerFolder('busy')).toEqual({ deleted: false });
    expect(await desktopDeleteEmptyOrganizerFolder('plain')).toEqual({ deleted: false });
    expect(await desktopDeleteEmptyOrganizerFolder('empty')).toEqual({ deleted: true });
    expect(row(db, `SELECT sync_state, last_error FROM offline_folders WHERE folder_id = 'empty'`)).toEqual({
      sync_state: 'delete',
      last_error: 'organizer_empty_delete',
    });
  });
});

describe('moving and deleting many', () => {
  beforeEach(() => {
    seedFolder(db, { id: 'T' });
    seedFolder(db, { id: 'F' });
    seedFolder(db, { id: 'G', parent: 'F' });
    seedDocument(db, { id: 'a', order: 0 });
    seedDocument(db, { id: 'b', order: 1 });
    seedDocument(db, { id: 'in', folder: 'T', order: 5 });
  });

  it.each([
    ['a document without a row', { kind: 'doc', id: 'ghost' }, 'T', 'not_found'],
    ['a target without a row', { kind: 'doc', id: 'b' }, 'ghost', 'not_found'],
    ['a folder moved into itself', { kind: 'folder', id: 'T' }, 'T', 'invalid_move'],
    ['a folder moved below itself', { kind: 'folder', id: 'F' }, 'G', 'invalid_move'],
  ] as const)('writes nothing when one item is %s', async (_name, bad, target, code) => {
    const before = snapshotTables(db);
    await expect(desktopMoveMany([{ kind: 'doc', id: 'a' }, bad], target)).rejects.toThrow(code);
    expect(snapshotTables(db)).toEqual(before);
  });

  it('moves each item once, lining documents up after the target\'s own', async () => {
    await desktopMoveMany(
      [
        { kind: 'doc', id: 'b' },
        { kind: 'doc', id: 'a' },
        { kind: 'doc', id: 'b' },
        { kind: 'doc', id: 'in' },
        { kind: 'folder', id: 'F' },
      ],
      'T',
    );
    expect(rows(db, `SELECT doc_id, folder_id, sort_order, change_seq FROM offline_documents ORDER BY doc_id`)).toEqual([
      { doc_id: 'a', folder_id: 'T', sort_order: 7, change_seq: 6 },
      { doc_id: 'b', folder_id: 'T', sort_order: 6, change_seq: 6 },
      { doc_id: 'in', folder_id: 'T', sort_order: 5, change_seq: 5 },
    ]);
    expect(row(db, `SELECT parent_folder_id FROM offline_folders WHERE folder_id = 'F'`)).toEqual({ parent_folder_id: 'T' });
  });

  it('refuses a multi-item move that would nest too deep', async () => {
    const deep = seedChain(db, 'd', 7);
    seedChain(db, 'm', 2);
    const before = snapshotTables(db);
    await expect(desktopMoveMany([{ kind: 'doc', id: 'a' }, { kind: 'folder', id: 'm1' }], deep)).rejects.toThrow('too_deep');
    expect(snapshotTables(db)).toEqual(before);
  });

  it('deletes documents and folders together, refusing unknown items first', async () => {
    const before = snapshotTables(db);
    await expect(desktopDeleteMany([{ kind: 'doc', id: 'a' }, { kind: 'folder', id: 'nope' }], {})).rejects.toThrow('not_found');
    expect(snapshotTables(db)).toEqual(before);
    await desktopDeleteMany([{ kind: 'doc', id: 'a' }, { kind: 'folder', id: 'T' }], {});
    expect(rows(db, `SELECT doc_id, folder_id, sync_state FROM offline_documents ORDER BY doc_id`)).toEqual([
      { doc_id: 'a', folder_id: null, sync_state: 'trash' },
      { doc_id: 'b', folder_id: null, sync_state: 'clean' },
      { doc_id: 'in', folder_id: null, sync_state: 'trash' },
    ]);
  });
});
