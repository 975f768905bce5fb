import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { configureDesktopLocalMode, leaveDesktopLocalMode, lockDesktopLocalMode, unlockDesktopLocalMode } from '../../src/library/localMode/localMode';
import {
  desktopAcceptDocumentShare,
  desktopCreateDocument,
  desktopCreateFolder,
  desktopGetDocument,
  desktopGetEditorTabs,
  desktopListFolders,
  desktopListLocalTrashedDocuments,
  desktopPutEditorTabs,
  desktopRenameFolder,
  desktopRestoreLocalTrashedDocument,
  desktopTrashDocument,
  desktopUpdateDocument,
} from '../../src/library/offline/store';
import { scheduledDesktopSyncDelay } from '../../src/library/sync/engine';
import { row, useStore } from './harness';
import { seedDocument } from './fixtures';
import type { SqliteTestDatabase } from './sqliteDatabase';

const PASSWORD = 'local library password';

describe('local library', () => {
  let db: SqliteTestDatabase;
  beforeEach(async () => {
    db = useStore();
    await configureDesktopLocalMode(PASSWORD);
  });

  it('creates clean rows with every text field sealed, and never arms a synchronisation', async () => {
    const { document } = await desktopCreateDocument({ title: 'Diary', content: '' });
    expect(document).toMatchObject({ title: 'Diary', revision: 1, remoteRevision: 1 });
    const stored = row<Record<string, string | number>>(db, 'SELECT * FROM offline_documents');
    expect(stored).toMatchObject({ account_id: 'local:v1', sync_state: 'clean', local_revision: 1, base_revision: 1 });
    for (const field of ['title', 'theme', 'content', 'cover_image_source', 'cover_prompt']) {
      expect(stored[field], field).toMatch(/^vantrel-encrypted-v1:/);
    }
    await desktopUpdateDocument(document.docId, { title: 'Diary', content: 'x', expectedRevision: 1 });
    expect(row(db, 'SELECT sync_state FROM offline_documents')).toEqual({ sync_state: 'clean' });
    expect(scheduledDesktopSyncDelay()).toBeNull();
  });

  it('restores from its own trash to the end of the folder', async () => {
    const { document } = await desktopCreateDocument({ title: 'Keep' });
    await desktopCreateDocument({ title: 'Other' });
    await desktopTrashDocument(document.docId, {});
    const { documents } = await desktopListLocalTrashedDocuments();
    expect(documents).toEqual([
      expect.objectContaining({ docId: document.docId, title: 'Keep', deletesAt: '9999-12-31T23:59:59.999Z' }),
    ]);
    const restored = await desktopRestoreLocalTrashedDocument(document.docId);
    expect(restored.document).toMatchObject({ title: 'Keep', revision: 2 });
    expect(row(db, 'SELECT sync_state, sort_order FROM offline_documents WHERE doc_id = ?', document.docId)).toEqual({
      sync_state: 'clean',
      sort_order: 2,
    });
    await expect(desktopRestoreLocalTrashedDocument(document.docId)).rejects.toThrow('Document not found');
  });

  it('sorts folder names after opening them, and seals renames', async () => {
    const { folder } = await desktopCreateFolder({ name: 'zèbre' });
    await desktopCreateFolder({ name: 'Été' });
    await desktopCreateFolder({ name: 'abeille' });
    expect((await desktopListFolders()).folders.map((f) => f.name)).toEqual(['abeille', 'Été', 'zèbre']);
    await desktopRenameFolder(folder.folderId, 'Zoo');
    expect(row(db, 'SELECT name, sync_state FROM offline_folders WHERE folder_id = ?', folder.folderId)).toEqual({
      name: expect.stringMatching(/^vantrel-encrypted-v1:/),
      sync_state: 'clean',
    });
  });

  it('seals the editor tabs and refuses share state', async () => {
    await desktopPutEditorTabs({ tabs: ['a', 'b'], activeDocId: 'b' });
    expect(row<{ value: string }>(db, 'SELECT value FROM offline_meta').value).toMatch(/^vantrel-encrypted-v1:/);
    expect(await desktopGetEditorTabs()).toEqual({ tabs: ['a', 'b'], activeDocId: 'b' });
    seedDocument(db, { id: 'd', account: 'local:v1' });
    await expect(desktopAcceptDocumentShare('d', null)).rejects.toThrow('local_mode_network_disabled');
  });

  it('refuses share state while locked as network-bound, not as locked', async () => {
    seedDocument(db, { id: 'd', account: 'local:v1' });
    lockDesktopLocalMode();
    await expect(desktopAcceptDocumentShare('d', null)).rejects.toThrow('local_mode_network_disabled');
  });

  it('finishes a save that started with the key when the library locks meanwhile', async () => {
    const { document } = await desktopCreateDocument({ title: 'A', content: 'x' });
    const saving = desktopUpdateDocument(document.docId, { title: 'B', content: 'y', coverPrompt: 'p', expectedRevision: 1 });
    lockDesktopLocalMode();
    await expect(saving).resolves.toMatchObject({ document: { title: 'B', content: 'y', coverPrompt: 'p', revision: 2 } });
    await expect(desktopGetDocument(document.docId)).rejects.toThrow('local_mode_locked');
    await unlockDesktopLocalMode(PASSWORD);
    expect((await desktopGetDocument(document.docId)).document).toMatchObject({ title: 'B', content: 'y', coverPrompt: 'p', revision: 2 });
  });

  it('keeps the local trash to the local library', async () => {
    leaveDesktopLocalMode();
    await expect(desktopListLocalTrashedDocuments()).rejects.toThrow('local_mode_required');
    await expect(desktopRestoreLocalTrashedDocument('x')).rejects.toThrow('local_mode_required');
  });
});

describe('local library at rest', () => {
  let directory: string;
  afterEach(() => rmSync(directory, { recursive: true, force: true }));

  it('leaves no trace of a marker word in the database file', async () => {
    directory = mkdtempSync(join(tmpdir(), 'vantrel-store-'));
    const file = join(directory, 'offline.db');
    const db = useStore(file);
    await configureDesktopLocalMode(PASSWORD);
    const marker = 'Quetzalmarker';
    const { folder } = await desktopCreateFolder({ name: `${marker} folder` });
    const { document } = await desktopCreateDocument({ title: `${marker} title`, content: `# ${marker}\n\nbody`, folderId: folder.folderId });
    await desktopUpdateDocument(document.docId, {
      title: `${marker} again`,
      content: `${marker} `.repeat(50),
      expectedRevision: 1,
      coverPrompt: marker,
      coverImageSource: `https://example.com/${marker}.png`,
      theme: marker,
    });
    await desktopPutEditorTabs({ tabs: [document.docId], activeDocId: `${marker}` });
    db.raw.close();
    const bytes = readFileSync(file).toString('latin1');
    expect(bytes.length).toBeGreaterThan(0);
    expect(bytes).toContain('vantrel-encrypted-v1:');
    expect(bytes.toLowerCase()).not.toContain(marker.toLowerCase());
  });
});
