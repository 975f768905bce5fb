import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dictionaries } from '../../src/frame/i18n/dictionaries';
import { formatMessage } from '../../src/frame/i18n/formatMessage';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../src/frame/i18n/locales';
import { queryKeys } from '../../src/frame/query/keys';
import { createAppRouter } from '../../src/frame/routes/router';
import { resetDesktopSyncEngine } from '../../src/library/sync/engine';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { seedDocument, seedFolder, snapshotTables } from '../library/fixtures';
import { ACCOUNT, rows, useStore } from '../library/harness';
import type { SqliteTestDatabase } from '../library/sqliteDatabase';

// The documents panel's deletions on the editor page in the shell, against
// the offline store on SQLite; only the native message box is scripted.

const texts = dictionaries.en.editor;
const SIGNED_IN = { id: 1, authUserId: ACCOUNT, email: 'ada@example.test', username: 'ada', nickname: 'Ada', avatarUrl: '', createdAt: '', isVerified: true, isAdmin: false, hasPassword: true };

let db: SqliteTestDatabase;
let uninstall: () => void;
let answers: string[];
let messages: string[];
let router: ReturnType<typeof createAppRouter>;

beforeEach(() => {
  window.localStorage.setItem(LOCALE_STORAGE_KEY, 'en');
  db = useStore();
  answers = [];
  messages = [];
  // No service: a forced synchronisation fails at once.
  vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Failed to fetch')));
  uninstall = installFakeDesktop((cmd, args) => {
    if (cmd !== 'plugin:dialog|message') return null;
    messages.push((args as { message: string }).message);
    return answers.shift() ?? 'Ok';
  }).uninstall;
});
afterEach(() => {
  cleanup();
  resetDesktopSyncEngine();
  uninstall();
  vi.unstubAllGlobals();
  window.localStorage.clear();
});

async function openEditor(path: string) {
  const queryClient = new QueryClient();
  queryClient.setQueryData(queryKeys.session, { user: SIGNED_IN, revocationVersion: 0 });
  router = createAppRouter();
  router.update({ ...router.options, history: createMemoryHistory({ initialEntries: [path] }) });
  render(
    <I18nProvider>
      <QueryClientProvider client={queryClient}>
        <RouterProvider router={router} />
      </QueryClientProvider>
    </I18nProvider>,
  );
  await act(async () => router.load());
  await screen.findByRole('tree');
}

const treeRow = async (name: string) => {
  const tree = screen.getAllByRole('tree')[0];
  return waitFor(() => within(tree).getAllByRole('treeitem').find((item) => item.textContent?.includes(name))!);
};
/** A row's own buttons show while the pointer is over it. */
const rowButton = async (name: string, label: string) => {
  const row = await treeRow(name);
  fireEvent.mouseEnter(row);
  return within(row).getByRole('button', { name: label });
};
const states = () => Object.fromEntries(rows<{ doc_id: string; sync_state: string }>(db, 'SELECT doc_id, sync_state FROM offline_documents').map((row) => [row.doc_id, row.sync_state]));
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 50)));

describe('deleting from the documents panel', () => {
  it('keeps a document whose last edits cannot be saved', async () => {
    seedDocument(db, { id: 'a', title: 'Alpha', content: 'text' });
    await openEditor('/editor/a');
    fireEvent.change(await screen.findByDisplayValue('Alpha'), { target: { value: 'Alpha edited' } });
    // Another writer moved the stored copy on: the page's save is refused.
    db.raw.prepare(`UPDATE offline_documents SET local_revision = 9, sync_state = 'update' WHERE doc_id = 'a'`).run();
    fireEvent.click(await rowButton('Alpha', texts.deleteDocument));
    await waitFor(() => expect(messages).toContain(texts.deleteSaveFailed));
    expect(states()).toEqual({ a: 'update' });
  });

  it('trashes a synced document after one question', async () => {
    seedDocument(db, { id: 'a', title: 'Alpha' });
    seedDocument(db, { id: 'b', title: 'Beta' });
    await openEditor('/editor/a');
    fireEvent.click(await rowButton('Beta', texts.deleteDocument));
    await waitFor(() => expect(states()).toEqual({ a: 'clean', b: 'trash' }));
    expect(messages).toEqual([formatMessage(texts.deleteConfirm, { title: 'Beta' })]);
  });

  it('names unsynced and never-uploaded documents, changes nothing on no, and deletes on yes', async () => {
    seedDocument(db, { id: 'a', title: 'Open' });
    seedDocument(db, { id: 'm1', title: 'Mod one', state: 'update', local: 2 });
    seedDocument(db, { id: 'm2', title: 'Mod two', state: 'update', local: 2 });
    seedDocument(db, { id: 'n1', title: 'New one', content: 'never sent', state: 'create', base: 0 });
    await openEditor('/editor/a');
    const select = async () => {
      fireEvent.click(await treeRow('Mod one'), { ctrlKey: true });
      fireEvent.click(await treeRow('Mod two'), { ctrlKey: true });
      fireEvent.click(await treeRow('New one'), { ctrlKey: true });
      fireEvent.click(screen.getByRole('button', { name: texts.deleteSelected }));
    };
    const before = snapshotTables(db);
    answers = ['Ok', 'Cancel'];
    await select();
    await waitFor(() => expect(messages).toHaveLength(2));
    expect(messages[0]).toBe(formatMessage(texts.deleteSelectedDocumentsConfirm, { count: 3, documents: 3 }));
    const details = [`· ${formatMessage(texts.deleteUnsyncedModified, { count: 2 })}`, `· ${formatMessage(texts.deleteUnsyncedCreated, { count: 1 })}`].join('\n');
    expect(messages[1]).toBe(formatMessage(texts.deleteUnsyncedConfirm, { details }));
    await settle();
    expect(snapshotTables(db)).toEqual(before);

    // "No" kept the selection: the next try deletes it.
    answers = ['Ok', 'Ok'];
    fireEvent.click(screen.getByRole('button', { name: texts.deleteSelected }));
    await waitFor(() => expect(states()).toEqual({ a: 'clean', m1: 'trash', m2: 'trash', n1: 'trash' }));
    // The never-uploaded one has no copy on the service: its trash row is only dropped.
    expect(rows(db, `SELECT doc_id, base_revision FROM offline_documents WHERE doc_id IN ('m1', 'n1') ORDER BY doc_id`)).toEqual([
      { doc_id: 'm1', base_revision: 1 },
      { doc_id: 'n1', base_revision: 0 },
    ]);
  });

  it('deletes a folder with its three documents and leaves the open one for the next document', async () => {
    seedFolder(db, { id: 'f', name: 'Projects' });
    seedFolder(db, { id: 'g', parent: 'f', name: 'Inner' });
    for (const [id, folder] of [['a', 'f'], ['b', 'f'], ['c', 'g']] as const) seedDocument(db, { id, title: id.toUpperCase(), folder });
    seedDocument(db, { id: 'z', title: 'Outside' });
    await openEditor('/editor/a');
    fireEvent.click(await rowButton('Projects', texts.deleteFolder));
    await waitFor(() => expect(states()).toEqual({ a: 'trash', b: 'trash', c: 'trash', z: 'clean' }));
    expect(messages).toEqual([formatMessage(texts.deleteFolderConfirm, { name: 'Projects', documents: 3 })]);
    expect(rows(db, 'SELECT folder_id, sync_state FROM offline_folders ORDER BY folder_id')).toEqual([
      { folder_id: 'f', sync_state: 'delete' },
      { folder_id: 'g', sync_state: 'delete' },
    ]);
    await waitFor(() => expect(router.state.location.pathname).toBe('/editor/z'));
  });
});
