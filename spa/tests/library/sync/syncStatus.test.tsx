import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dictionaries } from '../../../src/frame/i18n/dictionaries';
import { I18nProvider } from '../../../src/frame/i18n/I18nProvider';
import { resolveDesktopConflict } from '../../../src/library/sync/conflicts';
import { DesktopSyncStatus } from '../../../src/library/sync/DesktopSyncStatus';
import { desktopSyncEventName, type SyncSummary } from '../../../src/library/sync/summary';
import { syncStatusLabel } from '../../../src/library/sync/syncStatusLabel';
import { documentSeedStatement } from '../accountRows';
import { useSyncWorld } from './syncHarness';

const en = dictionaries.en;

describe('syncStatusLabel', () => {
  const summary = (extra: Partial<SyncSummary>): SyncSummary => ({ state: 'idle', pending: 0, conflicts: 0, lastSyncedAt: null, ...extra });
  it.each<[Partial<SyncSummary>, string]>([
    [{ state: 'error', pending: 3, message: 'storage_quota_exceeded', partial: true }, `${en.desktopSync.partial}: ${en.errors.storage_quota_exceeded}`],
    [{ state: 'error', message: 'Error: document_save_pending' }, en.errors.document_save_pending],
    [{ state: 'error', message: 'no_such_code' }, 'Sync failed; click to retry'],
    [{ state: 'error', message: 'constructor' }, 'Sync failed; click to retry'],
    [{ state: 'offline', pending: 2 }, 'Editing offline · 2 changes waiting to sync'],
    [{ state: 'offline' }, 'Editing offline'],
    [{ state: 'error', conflicts: 1, message: 'document_revision_conflict' }, '1 conflicts need attention'],
    [{ state: 'syncing', pending: 4 }, 'Syncing'],
    [{ pending: 4 }, '4 changes waiting to sync'],
    [{}, 'Synced'],
  ])('%j reads %j', (extra, expected) => {
    expect(syncStatusLabel(summary(extra), en)).toBe(expected);
  });
});

describe('DesktopSyncStatus', () => {
  const world = useSyncWorld();
  const seedConflict = (id: string) => {
    const snapshot = JSON.stringify({ docId: id, title: id, content: 'theirs', revision: 2 });
    const { query, values } = documentSeedStatement(world.account, { id, title: id, state: 'conflict', local: 3, base: 1, content: 'mine', snapshot });
    world.db.runSync(query, values);
  };
  const publish = (summary: Partial<SyncSummary>) =>
    act(() => {
      window.dispatchEvent(new CustomEvent(desktopSyncEventName(), { detail: { state: 'idle', pending: 0, lastSyncedAt: null, conflicts: 0, ...summary } }));
    });
  const mount = () => render(<I18nProvider><DesktopSyncStatus /></I18nProvider>);

  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
  });

  it('opens the dialog only when the number of conflicts grows', async () => {
    seedConflict(`c1-${world.account}`);
    mount();
    await screen.findByRole('dialog', { name: 'Resolve sync conflicts' });
    expect(screen.getByRole('button', { name: '1 conflicts need attention' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Resolve later' }));
    await publish({ conflicts: 1, pending: 1 });
    expect(screen.queryByRole('dialog')).toBeNull();
    seedConflict(`c2-${world.account}`);
    await publish({ conflicts: 2, pending: 2 });
    await screen.findByRole('dialog');
    await waitFor(() => expect(screen.getAllByRole('button', { name: 'Keep local copy' })).toHaveLength(2));
  });

  it('closes the dialog and synchronises once the last conflict is resolved', async () => {
    const id = `c-${world.account}`;
    world.service.store.library.createDocument(world.account, id, { title: id, content: 'v1', theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' }, null);
    world.service.store.library.updateDocument(world.account, id, { title: id, content: 'theirs', theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' }, 1);
    seedConflict(id);
    mount();
    await screen.findByRole('dialog');
    fireEvent.click(screen.getByRole('button', { name: 'Keep local copy' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(world.service.store.library.getDocument(world.account, id)).toMatchObject({ content: 'mine', revision: 3 }), { timeout: 5000 });
    await screen.findByRole('button', { name: 'Synced' }, { timeout: 5000 });
  });

  it('drops an entry that an editor settled, and closes once none is left', async () => {
    const [a, b] = [`a-${world.account}`, `b-${world.account}`];
    seedConflict(a);
    seedConflict(b);
    mount();
    await screen.findByRole('dialog');
    await waitFor(() => expect(screen.getAllByRole('button', { name: 'Keep local copy' })).toHaveLength(2));
    // The editor's dialog settles through the store, not through this one.
    await act(() => resolveDesktopConflict(a, 'remote'));
    await waitFor(() => expect(screen.getAllByRole('button', { name: 'Keep local copy' })).toHaveLength(1));
    expect(screen.queryByText(a)).toBeNull();
    await screen.findByRole('button', { name: '1 conflicts need attention' });
    await act(() => resolveDesktopConflict(b, 'remote'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.queryByRole('button', { name: /conflicts need attention/ })).toBeNull();
  });

  it('leaves a new conflict of the document in the editor to the dialog of its pane', async () => {
    const [open, other] = [`open-${world.account}`, `other-${world.account}`];
    window.history.pushState({}, '', `/editor/${open}`);
    try {
      mount();
      await screen.findByRole('button', { name: 'Synced' });
      seedConflict(open);
      await publish({ conflicts: 1, pending: 1 });
      await screen.findByRole('button', { name: '1 conflicts need attention' });
      expect(screen.queryByRole('dialog')).toBeNull();
      seedConflict(other);
      await publish({ conflicts: 2, pending: 2 });
      await screen.findByRole('dialog');
      await waitFor(() => expect(screen.getAllByRole('button', { name: 'Keep local copy' })).toHaveLength(2));
    } finally {
      window.history.pushState({}, '', '/');
    }
  });

  it('makes no call on the 30-second check while the window is hidden', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    mount();
    // The account's start-up synchronisation runs whatever the window shows.
    await vi.waitFor(() => expect(world.summaries.at(-1)?.state).toBe('idle'));
    world.service.requests.length = 0;
    await act(() => vi.advanceTimersByTimeAsync(31_000));
    expect(world.requests()).toEqual([]);
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    await vi.waitFor(() => expect(world.requests()).toContain('GET /api/documents'));
  });
});
