import { afterEach, describe, expect, it, vi } from 'vitest';
import { registerDesktopSyncPreparation } from '../../../src/frame/ui/desktopPreparation';
import {
  desktopCreateDocument,
  desktopCreateFolder,
  desktopListDocuments,
  desktopUpdateDocument,
} from '../../../src/library/offline/store';
import {
  clearDesktopOfflineAccount,
  desktopSyncSummary,
  syncDesktopNow,
} from '../../../src/library/sync/engine';
import { documentSeedStatement, folderSeedStatement, type SeedDocument, type SeedFolder } from '../accountRows';
import { useSyncWorld } from './syncHarness';

const world = useSyncWorld();

const seedDoc = (doc: SeedDocument) => {
  const { query, values } = documentSeedStatement(world.account, doc);
  world.db.runSync(query, values);
};
const seedFolder = (folder: SeedFolder) => {
  const { query, values } = folderSeedStatement(world.account, folder);
  world.db.runSync(query, values);
};
const docRow = (id: string) =>
  world.db.raw.prepare('SELECT * FROM offline_documents WHERE account_id = ? AND doc_id = ?').get(world.account, id) as
    | Record<string, unknown>
    | undefined;
const folderRow = (id: string) =>
  world.db.raw.prepare('SELECT * FROM offline_folders WHERE account_id = ? AND folder_id = ?').get(world.account, id) as
    | Record<string, unknown>
    | undefined;
const serviceDoc = (id: string) => world.service.store.library.getDocument(world.account, id);
const serviceFields = { title: 'T', content: '', theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' };

afterEach(() => {
  vi.useRealTimers();
});

describe('scheduling', () => {
  const runsStarted = () => world.summaries.filter((summary) => summary.state === 'syncing').length;
  const settle = async () => {
    // Lets the run's real requests finish while the clock stands still.
    await vi.waitFor(() => expect(world.summaries.at(-1)?.state).not.toBe('syncing'), { timeout: 5000 });
  };

  it('runs once, 1.5 s after the last of two structural writes', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    await desktopCreateFolder({ name: 'A' });
    await vi.advanceTimersByTimeAsync(1000);
    await desktopCreateFolder({ name: 'B' });
    await vi.advanceTimersByTimeAsync(1499);
    expect(world.pushRequests()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(runsStarted()).toBe(1);
    expect(world.pushRequests()).toEqual(['POST /api/folders', 'POST /api/folders']);
  });

  it('holds a structural write behind a content edit for 20 s, and a forced request runs at once', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const { document } = await desktopCreateDocument({ title: 'Draft' });
    await desktopUpdateDocument(document.docId, { title: 'Draft', content: 'typing', expectedRevision: 1 });
    await vi.advanceTimersByTimeAsync(1000);
    await desktopCreateFolder({ name: 'A' });
    await vi.advanceTimersByTimeAsync(18_999);
    expect(world.pushRequests()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(runsStarted()).toBe(1);
    expect(world.pushRequests()).toEqual(['POST /api/folders', 'POST /api/documents']);

    await desktopUpdateDocument(document.docId, { title: 'Draft', content: 'more', expectedRevision: 2 });
    const forced = await syncDesktopNow({ force: true });
    expect(forced).toMatchObject({ state: 'idle', pending: 0 });
    expect(world.pushRequests().at(-1)).toBe(`PUT /api/documents/${document.docId}`);
  });

  it('answers a forced request made during a run with the summary of its follow-up run', async () => {
    await desktopCreateDocument({ title: 'One' });
    const first = syncDesktopNow({ force: true });
    const second = syncDesktopNow({ force: true });
    const [a, b] = await Promise.all([first, second]);
    expect(a).toBe(b);
    expect(world.summaries.map((summary) => summary.state)).toEqual(['syncing', 'idle', 'syncing', 'idle']);
  });
});

describe('push', () => {
  it('stops folder creates at a 429 for the parent and keeps everything inside waiting', async () => {
    const { folder: parent } = await desktopCreateFolder({ name: 'Parent' });
    const { folder: child } = await desktopCreateFolder({ name: 'Child', parentFolderId: parent.folderId });
    await desktopCreateDocument({ title: 'In parent', folderId: parent.folderId });
    await desktopCreateDocument({ title: 'In child', folderId: child.folderId });
    world.service.faults.push({ method: 'POST', path: '/api/folders', status: 429, code: 'too_many_requests', retryAfter: 30, times: 1 });

    const summary = await syncDesktopNow({ force: true });
    expect(summary).toMatchObject({ state: 'error', message: 'too_many_requests', partial: true, pending: 4 });
    expect(folderRow(parent.folderId)).toMatchObject({ sync_state: 'create', last_error: 'too_many_requests' });
    expect(folderRow(child.folderId)).toMatchObject({ sync_state: 'create', last_error: 'too_many_requests' });
    expect(world.pushRequests()).toEqual(['POST /api/folders']);
  });

  it('restores an updated document the service lost, and creates it again under its id when that fails too', async () => {
    seedDoc({ id: 'lost', state: 'update', local: 4, base: 3, content: 'kept text' });
    const summary = await syncDesktopNow({ force: true });
    expect(summary).toMatchObject({ state: 'idle', pending: 0 });
    expect(world.pushRequests()).toEqual([
      'PUT /api/documents/lost',
      'POST /api/documents/lost/restore',
      'POST /api/documents',
      'PUT /api/documents/lost/folder',
    ]);
    expect(serviceDoc('lost')).toMatchObject({ content: 'kept text', revision: 1 });
    expect(docRow('lost')).toMatchObject({ sync_state: 'clean', base_revision: 1, local_revision: 4, folder_dirty: 0 });
  });

  it('after an edited text, sends the folder it was moved to and then its place there', async () => {
    world.service.store.library.createFolder(world.account, { folderId: 'f', name: 'F', parentFolderId: null, organizerKind: null });
    world.service.store.library.createDocument(world.account, 'moved', { ...serviceFields, content: 'first' }, null);
    world.service.store.library.createDocument(world.account, 'there', serviceFields, 'f');
    seedFolder({ id: 'f' });
    seedDoc({ id: 'there', folder: 'f', order: 0 });
    seedDoc({ id: 'moved', folder: 'f', order: 1, state: 'update', local: 2, base: 1, content: 'edited' });
    world.db.runSync(`UPDATE offline_documents SET folder_dirty = 1, order_dirty = 1 WHERE doc_id = 'moved'`, []);

    expect(await syncDesktopNow({ force: true })).toMatchObject({ state: 'idle', pending: 0 });
    expect(world.pushRequests()).toEqual(['PUT /api/documents/moved', 'PUT /api/documents/moved/folder', 'PUT /api/documents/moved/order']);
    expect(serviceDoc('moved')).toMatchObject({ content: 'edited', folder_id: 'f', sort_order: 1 });
    expect(docRow('moved')).toMatchObject({ sync_state: 'clean', folder_dirty: 0, order_dirty: 0 });
  });

  it.each([
    ['a different copy becomes a conflict', 'theirs', { sync_state: 'conflict', last_error: 'document_revision_conflict' }, 1],
    ['an equal copy is acknowledged as clean', 'mine', { sync_state: 'clean', base_revision: 2, remote_snapshot: null }, 0],
  ])('409 on an update: %s', async (_name, serviceContent, expected, conflicts) => {
    const id = `d-${world.account}`;
    world.service.store.library.createDocument(world.account, id, { ...serviceFields, content: 'first' }, null);
    world.service.store.library.updateDocument(world.account, id, { ...serviceFields, content: serviceContent }, 1);
    seedDoc({ id, title: 'T', state: 'update', local: 2, base: 1, content: 'mine' });
    const summary = await syncDesktopNow({ force: true });
    expect(summary).toMatchObject({ state: 'idle', conflicts });
    expect(docRow(id)).toMatchObject(expected);
    if (conflicts) expect(JSON.parse(String(docRow(id)!.remote_snapshot))).toMatchObject({ content: 'theirs', revision: 2 });
  });

  it('keeps an edit made while the create was in flight, as an update on the service revision', async () => {
    const { document } = await desktopCreateDocument({ title: 'Draft', content: 'first' });
    const http = window.__VANTREL_HTTP__!;
    const passOn = http.fetch.bind(http);
    window.__VANTREL_HTTP__ = {
      async fetch(input, init) {
        const response = await passOn(input, init);
        if (init?.method === 'POST' && String(input).endsWith('/api/documents')) {
          await desktopUpdateDocument(document.docId, { title: 'Draft', content: 'newer', expectedRevision: 1 });
        }
        return response;
      },
    };
    await syncDesktopNow({ force: true });
    expect(docRow(document.docId)).toMatchObject({ sync_state: 'update', base_revision: 1, content: 'newer' });
    expect(serviceDoc(document.docId)).toMatchObject({ content: 'first' });
  });

  it('writes the answers of many documents back row by row: an edit in flight stays pending, the rest become clean', async () => {
    const made = [];
    for (let i = 0; i < 7; i++) made.push((await desktopCreateDocument({ title: `Doc ${i}`, content: `text ${i}` })).document);
    const edited = made[3];
    const http = window.__VANTREL_HTTP__!;
    const passOn = http.fetch.bind(http);
    window.__VANTREL_HTTP__ = {
      async fetch(input, init) {
        const response = await passOn(input, init);
        if (init?.method === 'POST' && String(init.body).includes(edited.docId)) {
          await desktopUpdateDocument(edited.docId, { title: 'Doc 3', content: 'newer', expectedRevision: 1 });
        }
        return response;
      },
    };
    await syncDesktopNow({ force: true });
    for (const document of made) {
      const row = docRow(document.docId);
      if (document === edited) expect(row).toMatchObject({ sync_state: 'update', base_revision: 1, content: 'newer' });
      else expect(row).toMatchObject({ sync_state: 'clean', base_revision: 1, local_revision: 1, content: document.content, last_error: null });
      expect(serviceDoc(document.docId)).toMatchObject({ content: document.content, revision: 1 });
    }
    window.__VANTREL_HTTP__ = http;
    await syncDesktopNow({ force: true });
    expect(docRow(edited.docId)).toMatchObject({ sync_state: 'clean', base_revision: 2 });
    expect(serviceDoc(edited.docId)).toMatchObject({ content: 'newer', revision: 2 });
  });

  it('does not let a create repeated after a lost answer replace newer local text', async () => {
    world.service.store.library.createDocument(world.account, 'again', { ...serviceFields, content: 'sent before the crash' }, null);
    seedDoc({ id: 'again', title: 'T', state: 'create', base: 0, content: 'typed after restart' });
    await syncDesktopNow({ force: true });
    expect(docRow('again')).toMatchObject({ sync_state: 'update', base_revision: 1, content: 'typed after restart' });
    await syncDesktopNow({ force: true });
    expect(docRow('again')).toMatchObject({ sync_state: 'clean', base_revision: 2 });
    expect(serviceDoc('again')).toMatchObject({ content: 'typed after restart', revision: 2 });
    expect(world.service.store.listDocuments(world.account)).toHaveLength(1);
  });

  it('sends nothing when an open editor cannot flush', async () => {
    await desktopCreateDocument({ title: 'Unsaved' });
    const unregister = registerDesktopSyncPreparation(() => false);
    try {
      expect(await syncDesktopNow({ force: true })).toMatchObject({ state: 'error', message: 'document_save_pending' });
      expect(world.pushRequests()).toEqual([]);
    } finally {
      unregister();
    }
  });

  it('reports offline and sends nothing without a network', async () => {
    await desktopCreateDocument({ title: 'Offline' });
    const onLine = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    try {
      expect(await syncDesktopNow({ force: true })).toMatchObject({ state: 'offline', pending: 1 });
      expect(world.pushRequests()).toEqual([]);
    } finally {
      onLine.mockRestore();
    }
  });

  it('clears the account at sign-out only after the running push has ended', async () => {
    const { document } = await desktopCreateDocument({ title: 'Last words' });
    let pushEnded = false;
    const run = syncDesktopNow({ force: true }).then(() => (pushEnded = true));
    await clearDesktopOfflineAccount(world.account);
    expect(pushEnded).toBe(true);
    await run;
    expect(serviceDoc(document.docId)).toBeDefined();
    expect(docRow(document.docId)).toBeUndefined();
  });

  it('lists an empty account only after its first synchronisation', async () => {
    expect(await desktopListDocuments()).toEqual({ documents: [] });
    expect((await desktopSyncSummary()).lastSyncedAt).not.toBeNull();
  });
});

describe('folder refusals do not stall the library', () => {
  it('blocks only the refused folder, cycle after cycle, while the rest syncs', async () => {
    world.service.store.library.refuseFolderNamed('Bad', 400, 'folder_name_invalid');
    const { folder: bad } = await desktopCreateFolder({ name: 'Bad' });
    const { folder: good } = await desktopCreateFolder({ name: 'Good' });
    const { document: inGood } = await desktopCreateDocument({ title: 'In good', folderId: good.folderId });
    const { document: atRoot } = await desktopCreateDocument({ title: 'At root' });
    for (let cycle = 0; cycle < 2; cycle++) {
      const summary = await syncDesktopNow({ force: true });
      expect(summary).toMatchObject({ state: 'error', message: 'folder_name_invalid', partial: true, pending: 1 });
      expect(folderRow(bad.folderId)).toMatchObject({ sync_state: 'create', last_error: 'folder_name_invalid' });
    }
    expect(folderRow(good.folderId)).toMatchObject({ sync_state: 'clean' });
    expect(docRow(inGood.docId)).toMatchObject({ sync_state: 'clean' });
    expect(docRow(atRoot.docId)).toMatchObject({ sync_state: 'clean' });
  });

  it('creates an updated folder again when the service deleted it, and drops a moved document the service lost', async () => {
    seedFolder({ id: 'renamed', name: 'Renamed', state: 'update' });
    seedDoc({ id: 'ghost', state: 'clean', base: 2 });
    world.db.runSync(`UPDATE offline_documents SET folder_dirty = 1 WHERE doc_id = 'ghost'`);
    const summary = await syncDesktopNow({ force: true });
    expect(summary).toMatchObject({ state: 'idle', pending: 0 });
    expect(world.service.store.library.getFolder(world.account, 'renamed')).toMatchObject({ name: 'Renamed' });
    expect(folderRow('renamed')).toMatchObject({ sync_state: 'clean' });
    expect(docRow('ghost')).toBeUndefined();
  });
});
