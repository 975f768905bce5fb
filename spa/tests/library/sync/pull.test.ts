import { afterEach, describe, expect, it } from 'vitest';
import { registerDesktopSyncPreparation } from '../../../src/frame/ui/desktopPreparation';
import { desktopListConflicts, desktopReadConflict, desktopUpdateDocument, resolveDesktopConflict } from '../../../src/library/offline/store';
import { desktopPrepareDocumentForRemoteMutation } from '../../../src/library/sync/gates';
import { pullRemoteSnapshot } from '../../../src/library/sync/pull';
import { scheduledDesktopSyncDelay, syncDesktopNow } from '../../../src/library/sync/engine';
import { documentSeedStatement, type SeedDocument } from '../accountRows';
import { useSyncWorld } from './syncHarness';

const world = useSyncWorld();
const fields = { title: 'T', content: '', theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' };

const seedDoc = (doc: SeedDocument) => {
  const { query, values } = documentSeedStatement(world.account, doc);
  world.db.runSync(query, values);
};
const docRow = (id: string) =>
  world.db.raw.prepare('SELECT * FROM offline_documents WHERE account_id = ? AND doc_id = ?').get(world.account, id) as
    | Record<string, unknown>
    | undefined;
const library = () => world.service.store.library;
/** A service document at the given revision (each revision one content change). */
const serviceDocument = (id: string, content: string, revision = 1, folder: string | null = null) => {
  library().createDocument(world.account, id, { ...fields, content: revision === 1 ? content : 'v1' }, folder);
  for (let at = 1; at < revision; at++) library().updateDocument(world.account, id, { ...fields, content: at + 1 === revision ? content : `v${at + 1}` }, at);
};
const pull = async (readOnly = true) => {
  let changes = 0;
  await pullRemoteSnapshot(world.account, { readOnly, onChange: () => changes++ });
  return changes;
};
const uid = (name: string) => `${name}-${world.account}`;

let unregister: (() => void) | undefined;
afterEach(() => {
  world.service.onRequest = undefined;
  unregister?.();
  unregister = undefined;
});

describe('pull', () => {
  it('inserts a missing document clean in its listed folder and order, and a second pull inserts nothing', async () => {
    const folder = uid('f');
    library().createFolder(world.account, { folderId: folder, name: 'Notes', parentFolderId: null, organizerKind: null });
    serviceDocument(uid('a'), 'first', 1, folder);
    serviceDocument(uid('b'), 'second', 1, folder);
    expect(await pull()).toBeGreaterThan(0);
    expect(docRow(uid('b'))).toMatchObject({ sync_state: 'clean', folder_id: folder, sort_order: 1, base_revision: 1, local_revision: 1, content: 'second', change_seq: 0 });
    expect(await pull()).toBe(0);
  });

  it('takes a moved order only where the row has not moved it itself', async () => {
    serviceDocument(uid('a'), 'x');
    serviceDocument(uid('b'), 'y');
    seedDoc({ id: uid('a'), state: 'clean', base: 1, order: 0, content: 'x' });
    seedDoc({ id: uid('b'), state: 'clean', base: 1, order: 1, content: 'y' });
    world.db.runSync('UPDATE offline_documents SET order_dirty = 1 WHERE doc_id = $1', [uid('a')]);
    library().orderDocuments(world.account, uid('b'), null, [uid('b'), uid('a')]);
    await pull();
    expect(docRow(uid('a'))).toMatchObject({ sort_order: 0, order_dirty: 1 });
    expect(docRow(uid('b'))).toMatchObject({ sort_order: 0, change_seq: 6 });
  });

  it('replaces a clean row with a newer service copy above every revision an editor holds', async () => {
    serviceDocument(uid('a'), 'from elsewhere', 3);
    seedDoc({ id: uid('a'), state: 'clean', local: 5, base: 2, content: 'old' });
    await pull();
    expect(docRow(uid('a'))).toMatchObject({ sync_state: 'clean', content: 'from elsewhere', local_revision: 6, base_revision: 3, change_seq: 6 });
    await expect(desktopUpdateDocument(uid('a'), { title: 'T', content: 'stale editor', expectedRevision: 5 })).rejects.toThrow('document_revision_conflict');
  });

  it('acknowledges an update equal to the service copy without touching its change sequence', async () => {
    serviceDocument(uid('a'), 'same', 2);
    seedDoc({ id: uid('a'), title: 'T', state: 'update', local: 4, base: 1, content: 'same' });
    await pull();
    expect(docRow(uid('a'))).toMatchObject({ sync_state: 'clean', base_revision: 2, local_revision: 4, change_seq: 5 });
  });

  it('keeps both copies of a differing update as a conflict, listed with both', async () => {
    serviceDocument(uid('a'), 'theirs', 2);
    seedDoc({ id: uid('a'), title: 'T', state: 'update', local: 4, base: 1, content: 'mine' });
    await pull();
    expect(docRow(uid('a'))).toMatchObject({ sync_state: 'conflict', content: 'mine', last_error: 'document_revision_conflict' });
    const [entry] = await desktopListConflicts();
    expect(entry).toMatchObject({ docId: uid('a'), local: { content: 'mine' }, remote: { content: 'theirs', revision: 2 } });
    // One document's entry read alone is the listed one; a document not in conflict has none.
    expect(await desktopReadConflict(uid('a'))).toEqual(entry);
    seedDoc({ id: uid('b'), state: 'update', local: 2, base: 1 });
    expect(await desktopReadConflict(uid('b'))).toBeNull();
    expect(await syncDesktopNow({ pullOnly: true })).toMatchObject({ conflicts: 1 });
  });

  it('keeps unlisted rows that were never pushed and drops unlisted clean and trash rows', async () => {
    seedDoc({ id: uid('new'), state: 'create', base: 0 });
    seedDoc({ id: uid('gone'), state: 'clean' });
    seedDoc({ id: uid('binned'), state: 'trash' });
    await pull();
    expect(docRow(uid('new'))).toBeDefined();
    expect(docRow(uid('gone'))).toBeUndefined();
    expect(docRow(uid('binned'))).toBeUndefined();
  });

  it('touches no row when the open editors cannot flush', async () => {
    serviceDocument(uid('a'), 'theirs', 2);
    seedDoc({ id: uid('a'), state: 'clean', base: 1, content: 'mine' });
    seedDoc({ id: uid('gone'), state: 'clean' });
    unregister = registerDesktopSyncPreparation(async () => false);
    await expect(pull()).rejects.toThrow('document_save_pending');
    expect(docRow(uid('a'))).toMatchObject({ content: 'mine', base_revision: 1 });
    expect(docRow(uid('gone'))).toBeDefined();
  });

  it('writes nothing over a row that changed between its read and the write', async () => {
    serviceDocument(uid('a'), 'theirs', 2);
    seedDoc({ id: uid('a'), state: 'clean', base: 1, content: 'mine' });
    // An editor save lands while the service copy is being fetched.
    world.service.onRequest = (request) => {
      if (request.method === 'GET' && request.path === `/api/documents/${uid('a')}`) {
        world.db.runSync(`UPDATE offline_documents SET content = 'typed', sync_state = 'update', change_seq = change_seq + 1 WHERE doc_id = $1`, [uid('a')]);
      }
    };
    await pull();
    expect(docRow(uid('a'))).toMatchObject({ content: 'typed', sync_state: 'update', base_revision: 1 });
  });
});

describe('resolving conflicts', () => {
  const conflict = (snapshot?: string) => {
    serviceDocument(uid('a'), 'theirs', 2);
    seedDoc({ id: uid('a'), title: 'T', state: 'conflict', local: 4, base: 1, content: 'mine', snapshot: snapshot ?? JSON.stringify({ docId: uid('a'), title: 'T', content: 'theirs', revision: 2 }) });
  };

  it('keeps the local copy as an update against the service revision, which the next push sends', async () => {
    conflict();
    await resolveDesktopConflict(uid('a'), 'local');
    expect(docRow(uid('a'))).toMatchObject({ sync_state: 'update', base_revision: 2, remote_snapshot: null, change_seq: 6 });
    expect(scheduledDesktopSyncDelay()).toBe(1500);
    await syncDesktopNow({ force: true });
    expect(library().getDocument(world.account, uid('a'))).toMatchObject({ content: 'mine', revision: 3 });
    expect(docRow(uid('a'))).toMatchObject({ sync_state: 'clean', base_revision: 3 });
  });

  it('takes the cloud copy, and after an edit of the row takes nothing', async () => {
    conflict();
    await resolveDesktopConflict(uid('a'), 'remote');
    expect(docRow(uid('a'))).toMatchObject({ sync_state: 'clean', content: 'theirs', base_revision: 2, local_revision: 5, remote_snapshot: null });

    world.db.runSync('DELETE FROM offline_documents WHERE doc_id = $1', [uid('a')]);
    seedDoc({ id: uid('a'), title: 'T', state: 'conflict', local: 4, base: 1, content: 'mine', snapshot: JSON.stringify({ docId: uid('a'), title: 'T', content: 'theirs', revision: 2 }) });
    const listed = await desktopListConflicts();
    await desktopUpdateDocument(uid('a'), { title: 'T', content: 'edited during the dialog', expectedRevision: 4 });
    await resolveDesktopConflict(listed[0].docId, 'remote');
    expect(docRow(uid('a'))).toMatchObject({ content: 'edited during the dialog', sync_state: 'update' });
  });

  it('lists an unreadable snapshot with no cloud copy, and keeping the local copy clears it', async () => {
    conflict('{not json');
    expect(await desktopListConflicts()).toEqual([expect.objectContaining({ docId: uid('a'), remote: null })]);
    await resolveDesktopConflict(uid('a'), 'remote');
    expect(docRow(uid('a'))).toMatchObject({ sync_state: 'conflict' });
    await resolveDesktopConflict(uid('a'), 'local');
    expect(docRow(uid('a'))).toMatchObject({ sync_state: 'update', base_revision: 1, remote_snapshot: null });
  });
});

describe('the remote-mutation gate', () => {
  it('answers true for a document created offline only once the forced synchronisation pushed it', async () => {
    seedDoc({ id: uid('new'), state: 'create', base: 0, content: 'draft' });
    world.service.faults.push({ method: 'POST', path: '/api/documents', status: 503, code: 'server_error', times: 1 });
    expect(await desktopPrepareDocumentForRemoteMutation(uid('new'))).toBe(false);
    expect(await desktopPrepareDocumentForRemoteMutation(uid('new'))).toBe(true);
    expect(library().getDocument(world.account, uid('new'))).toMatchObject({ content: 'draft' });
  });
});
