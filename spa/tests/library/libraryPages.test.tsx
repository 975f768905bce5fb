import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../src/frame/i18n/locales';
import { queryKeys } from '../../src/frame/query/keys';
import { createAppRouter } from '../../src/frame/routes/router';
import { hasOpenModal } from '../../src/frame/ui/modals';
import { acceptedMenuAction } from '../../src/frame/ui/useDesktopMenuAction';
import { configureDesktopLocalMode, leaveDesktopLocalMode } from '../../src/library/localMode/localMode';
import { setOfflineDatabaseLoader } from '../../src/library/offline/database';
import { desktopCreateDocument, desktopGetDocument, desktopListDocuments, desktopTrashDocument } from '../../src/library/offline/store';
import type { SqlValue } from '../../src/library/offline/sql';
import { buildTemplateDocument } from '../../src/workspace/templates';
import { installFakeShell } from '../accounts/fakeShellSession';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { ACCOUNT, useStore } from './harness';
import { localImportShell } from './localImportShell';
import type { SqliteTestDatabase } from './sqliteDatabase';

const SIGNED_IN = {
  id: 1,
  authUserId: ACCOUNT,
  email: 'ada@example.test',
  username: 'ada',
  nickname: 'Ada',
  avatarUrl: '',
  createdAt: '',
  isVerified: true,
  isAdmin: false,
  hasPassword: true,
};

let db: SqliteTestDatabase;
let uninstall: () => void = () => undefined;
/** What the native message box answers ("Ok" or "Cancel"); null when it was not shown. */
let dialogAnswer = 'Ok';
let dialogMessages: string[] = [];

beforeEach(() => {
  window.localStorage.setItem(LOCALE_STORAGE_KEY, 'en');
  db = useStore();
  dialogAnswer = 'Ok';
  dialogMessages = [];
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  uninstall();
  leaveDesktopLocalMode();
  window.localStorage.clear();
});

function installShell() {
  const desktop = installFakeDesktop((cmd, args) => {
    if (cmd !== 'plugin:dialog|message') return null;
    dialogMessages.push((args as { message: string }).message);
    return dialogAnswer;
  });
  uninstall = desktop.uninstall;
}

async function openApp(path: string, session?: typeof SIGNED_IN) {
  const queryClient = new QueryClient();
  if (session) queryClient.setQueryData(queryKeys.session, { user: session, revocationVersion: 0 });
  const router = createAppRouter();
  router.update({ ...router.options, history: createMemoryHistory({ initialEntries: [path] }) });
  render(
    <I18nProvider>
      <QueryClientProvider client={queryClient}>
        <RouterProvider router={router} />
      </QueryClientProvider>
    </I18nProvider>,
  );
  await act(async () => router.load());
  return router;
}

async function createDocuments(count: number) {
  for (let index = 1; index <= count; index += 1) await desktopCreateDocument({ title: index === 2 ? '   ' : `Doc ${index}` });
}

/** The header's "New document" once an empty library's page is drawn, which offers a second one. */
async function newDocumentButtonOfEmptyLibrary() {
  await screen.findByRole('heading', { name: 'Start your first document' });
  return screen.getAllByRole('button', { name: 'New document' })[0];
}

const enterLocalMode = () => configureDesktopLocalMode('local library password');

describe('desktop home', () => {
  it('shows the sign-in screen with nobody signed in, and the error panel when the saved sign-in cannot be read', async () => {
    const shell = installFakeShell();
    uninstall = shell.uninstall;
    await openApp('/');
    expect(await screen.findByRole('button', { name: 'Sign in to continue' })).toBeTruthy();
    cleanup();

    shell.failCredentialStore();
    await openApp('/');
    expect(await screen.findByText(/Vantrel could not access the saved sign-in/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Sign in to continue' })).toBeNull();
  });

  it.each([
    [0, { empty: true, continued: undefined, recent: 0 }],
    [1, { empty: false, continued: 'Doc 1', recent: 0 }],
    [7, { empty: false, continued: 'Doc 1', recent: 5 }],
  ])('with %i documents', async (count, expected) => {
    installShell();
    await createDocuments(count);
    await openApp('/', SIGNED_IN);
    expect(await screen.findByRole('heading', { name: 'Welcome back, Ada' })).toBeTruthy();
    await screen.findByText(`${count} documents available locally`);
    expect(screen.queryByText('Start your first document') !== null).toBe(expected.empty);
    const continueSection = screen.queryByRole('region', { name: 'Continue writing' });
    if (expected.continued) expect(within(continueSection!).getByRole('link', { name: new RegExp(expected.continued) }).textContent).toContain('Updated ');
    else expect(continueSection).toBeNull();
    const recent = screen.queryByRole('region', { name: 'Recent documents' });
    expect(recent ? within(recent).getAllByRole('link').length : 0).toBe(expected.recent);
    if (recent) expect(within(recent).getByText('Untitled')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Sync status' })).toBeTruthy();
    expect(screen.queryByText('Fully local storage')).toBeNull();
  });

  it('in local mode greets the local library and shows its storage card instead of the sync card', async () => {
    installShell();
    await enterLocalMode();
    await openApp('/');
    expect(await screen.findByRole('heading', { name: 'Welcome back, Local mode' })).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Fully local storage' })).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'Sync status' })).toBeNull();
    expect(screen.queryByRole('button', { name: /image cache/i })).toBeNull();
  });
});

describe('local-mode import card', () => {
  function installImportShell() {
    const shell = localImportShell(db);
    const desktop = installFakeDesktop((cmd, args) => (cmd.includes('local_mode') ? shell.answer(cmd, args) : null));
    uninstall = desktop.uninstall;
  }

  it('copies the local library into the account after the password, and says so', async () => {
    installImportShell();
    await enterLocalMode();
    await desktopCreateDocument({ title: 'Written offline', content: 'hello' });
    leaveDesktopLocalMode();
    await openApp('/', SIGNED_IN);
    await screen.findByText('0 documents available locally');
    fireEvent.click(await screen.findByRole('button', { name: 'Verify and import' }));
    const field = screen.getByLabelText('Enter the local-mode password');
    expect(document.activeElement).toBe(field);
    expect(screen.getByText(/does not overwrite the previous import/)).toBeTruthy();

    fireEvent.change(field, { target: { value: 'wrong password' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify and import' }));
    expect((await screen.findByRole('alert', {}, { timeout: 10_000 })).textContent).toBe('The password is incorrect.');

    fireEvent.change(field, { target: { value: 'local library password' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify and import' }));
    expect((await screen.findByRole('status', {}, { timeout: 10_000 })).textContent).toBe(
      'Imported 1 documents, 0 folders, and 0 images. They now follow the normal sync flow.',
    );
    expect(screen.queryByLabelText('Enter the local-mode password')).toBeNull();
    await screen.findByText('1 documents available locally');
  });

  it('is hidden when the local library has neither documents nor folders', async () => {
    installImportShell();
    await enterLocalMode();
    leaveDesktopLocalMode();
    await openApp('/', SIGNED_IN);
    await screen.findByText('0 documents available locally');
    await act(async () => undefined);
    expect(screen.queryByRole('heading', { name: 'Import local-mode data' })).toBeNull();
  });
});

describe('Export all on My documents', () => {
  it.each([
    [true, 'Your migration archive is ready.'],
    [false, null],
  ])('after a save answering %s shows %s', async (saved, shown) => {
    const saves: unknown[] = [];
    const desktop = installFakeDesktop((cmd, args) => {
      if (cmd === 'desktop_export_stream_commit') return true;
      if (cmd !== 'desktop_export_stream_begin') return null;
      saves.push(args);
      // The save dialog: a stream's id, or nothing when cancelled.
      return saved ? '1' : null;
    });
    uninstall = desktop.uninstall;
    await openApp('/documents', SIGNED_IN);
    const button = await screen.findByRole('button', { name: 'Export all' });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    await desktopCreateDocument({ title: 'Only one', content: 'body' });
    cleanup();
    await openApp('/documents', SIGNED_IN);
    await screen.findByText('Only one');
    fireEvent.click(screen.getByRole('button', { name: 'Export all' }));
    await vi.waitFor(() => expect(saves).toHaveLength(1));
    await vi.waitFor(() => expect(screen.queryByText(/Packaging documents and images/)).toBeNull());
    if (shown) expect((await screen.findByRole('status')).textContent).toBe(shown);
    else expect(screen.queryByRole('status') ?? screen.queryByRole('alert')).toBeNull();
  });
});

describe('new document from a template', () => {
  it('creates the built document in the interface language and opens it', async () => {
    installShell();
    await enterLocalMode();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 15, 9));
    const router = await openApp('/');
    fireEvent.click(await newDocumentButtonOfEmptyLibrary());
    const dialog = screen.getByRole('dialog', { name: 'Create from a template' });
    expect(document.activeElement).toBe(within(dialog).getAllByRole('button', { name: 'Close templates' }).at(-1));
    expect(document.body.style.overflow).toBe('hidden');
    expect(hasOpenModal()).toBe(true);
    expect(acceptedMenuAction('new-document')).toBeNull();

    fireEvent.click(within(dialog).getByRole('button', { name: /^Meeting notes/ }));
    await vi.waitFor(() => expect(router.state.location.pathname).toMatch(/^\/editor\/[0-9a-f-]{36}$/));
    const docId = router.state.location.pathname.split('/')[2];
    const { document: created } = await desktopGetDocument(docId);
    const built = buildTemplateDocument('meeting-notes', 'en', new Date(2026, 11, 15));
    expect([created.title, created.content]).toEqual(['Meeting Notes · December 15, 2026', built.content]);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(hasOpenModal()).toBe(false);
    expect(document.body.style.overflow).toBe('');
    // The body shows first; the documents panel follows with the new document in it.
    await vi.waitFor(() => expect(document.querySelector('.vt-editor-pane .ProseMirror')?.textContent).toContain('Meeting topic'), { timeout: 15_000 });
    const tree = await screen.findByRole('tree', { name: 'Documents' }, { timeout: 5000 });
    // The panel draws its rows in the frame after its own first one.
    expect(await within(tree).findByText('Meeting Notes · December 15, 2026')).toBeTruthy();
  });

  it('opens the new document alone while the document list is still being read again', async () => {
    installShell();
    await enterLocalMode();
    await createDocuments(2);
    let listingHeld = false;
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    setOfflineDatabaseLoader(async () => ({
      select: async <Row,>(query: string, values?: readonly SqlValue[]) => {
        if (listingHeld && /FROM offline_documents\s+WHERE account_id = \$1 AND sync_state <> 'trash'\s+ORDER BY/.test(query)) await held;
        return db.select<Row>(query, values);
      },
      execute: async (query: string, values?: readonly SqlValue[]) => {
        if (/^\s*INSERT INTO offline_documents/i.test(query)) listingHeld = true;
        return db.execute(query, values);
      },
    }));
    const router = await openApp('/');
    await screen.findByText('2 documents available locally');
    fireEvent.click(screen.getByRole('button', { name: 'New document' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: /^Meeting notes/ }));
    await vi.waitFor(() => expect(router.state.location.pathname).toMatch(/^\/editor\/[0-9a-f-]{36}$/));
    const docId = router.state.location.pathname.split('/')[2];
    await vi.waitFor(() => expect(document.querySelector('.vt-editor-pane')).not.toBeNull(), { timeout: 15_000 });
    await act(async () => new Promise((resolve) => setTimeout(resolve, 300)));
    expect(router.state.location.pathname).toBe(`/editor/${docId}`);

    await act(async () => release());
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(router.state.location.pathname).toBe(`/editor/${docId}`);
    expect((await desktopListDocuments()).documents.map((entry) => entry.title).sort()).toEqual(['', 'Doc 1', expect.stringMatching(/^Meeting Notes · /)]);
  });

  it('ignores Escape while creating and stays open with its text when creation fails', async () => {
    installShell();
    await enterLocalMode();
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    setOfflineDatabaseLoader(async () => ({
      select: <Row,>(query: string, values?: readonly SqlValue[]) => db.select<Row>(query, values),
      execute: async (query: string, values?: readonly SqlValue[]) => {
        if (/^\s*INSERT INTO offline_documents/i.test(query)) {
          await held;
          throw new Error('disk I/O error');
        }
        return db.execute(query, values);
      },
    }));
    await openApp('/');
    fireEvent.click(await newDocumentButtonOfEmptyLibrary());
    fireEvent.click(screen.getByRole('button', { name: /^Blank document/ }));
    await vi.waitFor(() => expect(screen.getByRole('button', { name: /^Blank document/ }).hasAttribute('disabled')).toBe(true));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();

    await act(async () => release());
    expect((await screen.findByRole('alert')).textContent).toBe('The document could not be created. Please try again.');
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.getByRole('button', { name: /^Blank document/ }).hasAttribute('disabled')).toBe(false);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect((await desktopListDocuments()).documents).toEqual([]);
  });
});

describe('trash in the shell', () => {
  async function trashedDocuments() {
    const { document: kept } = await desktopCreateDocument({ title: 'Keep me' });
    const { document: gone } = await desktopCreateDocument({ title: 'Drop me' });
    await desktopTrashDocument(kept.docId, { discardUnsynced: true });
    await desktopTrashDocument(gone.docId, { discardUnsynced: true });
    return { kept, gone };
  }

  it('restores a local document to My documents and deletes another after the native confirmation alone', async () => {
    installShell();
    await enterLocalMode();
    const { gone } = await trashedDocuments();
    const prompt = vi.spyOn(window, 'prompt');
    const router = await openApp('/trash');
    const row = (title: string) => screen.getByText(title).closest('li')!;
    await screen.findByText('Keep me');
    expect(within(row('Keep me')).getByText('Documents in the local trash are never deleted automatically.')).toBeTruthy();

    dialogAnswer = 'Cancel';
    fireEvent.click(within(row('Drop me')).getByRole('button', { name: 'Delete permanently' }));
    await vi.waitFor(() => expect(dialogMessages).toHaveLength(1));
    expect(dialogMessages[0]).toBe('Permanent deletion also removes version history and cannot be undone. Continue?');
    await expect(desktopGetDocument(gone.docId)).rejects.toThrow();
    expect(db.raw.prepare('SELECT COUNT(*) AS n FROM offline_documents WHERE doc_id = ?').get(gone.docId)).toEqual({ n: 1 });

    dialogAnswer = 'Ok';
    fireEvent.click(within(row('Drop me')).getByRole('button', { name: 'Delete permanently' }));
    await vi.waitFor(() => expect(screen.queryByText('Drop me')).toBeNull());
    expect(db.raw.prepare('SELECT COUNT(*) AS n FROM offline_documents WHERE doc_id = ?').get(gone.docId)).toEqual({ n: 0 });
    expect(prompt).not.toHaveBeenCalled();

    fireEvent.click(within(row('Keep me')).getByRole('button', { name: 'Restore' }));
    await vi.waitFor(() => expect(screen.getByText('Trash is empty.')).toBeTruthy());
    await act(async () => router.navigate({ to: '/documents' }));
    expect(await screen.findByRole('link', { name: /Keep me/ })).toBeTruthy();
  });
});

describe('library pages in a browser', () => {
  interface Call {
    method: string;
    path: string;
    body: unknown;
  }

  /** The service's answers for one signed-in user, with a trash of an untitled and a titled document. */
  function stubService(trash: Array<{ docId: string; title: string }>) {
    const calls: Call[] = [];
    vi.stubGlobal('fetch', async (input: RequestInfo | URL, init: RequestInit = {}) => {
      const path = String(input);
      const method = init.method ?? 'GET';
      const body = typeof init.body === 'string' ? JSON.parse(init.body) : undefined;
      calls.push({ method, path, body });
      const json = (status: number, value: unknown) => new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });
      if (path === '/api/auth/session') return json(200, { user: SIGNED_IN });
      if (path === '/api/documents') return json(200, { documents: [{ docId: 'd1', title: '', folderId: null, sortOrder: 0, revision: 1, createdAt: null, updatedAt: '2026-12-15T10:00:00.000Z' }] });
      if (path === '/api/documents/trash') {
        return json(200, { documents: trash.map((entry) => ({ ...entry, revision: 2, trashedAt: '2026-12-01T10:00:00.000Z', deletesAt: '2026-12-31T10:00:00.000Z' })) });
      }
      const permanent = /^\/api\/documents\/([^/]+)\/permanent$/.exec(path);
      if (permanent && method === 'DELETE') {
        const entry = trash.find((candidate) => candidate.docId === permanent[1])!;
        if ((body as { confirmation: unknown }).confirmation !== (entry.title || 'DELETE')) return json(400, { error: 'mismatch', code: 'permanent_delete_confirmation_mismatch' });
        trash.splice(trash.indexOf(entry), 1);
        return json(200, { success: true });
      }
      return json(404, { error: 'Not found', code: 'not_found' });
    });
    return calls;
  }

  it('lists documents with their dates and links to a new one', async () => {
    stubService([]);
    await openApp('/documents');
    const row = await screen.findByRole('link', { name: /Untitled/ });
    expect(row.getAttribute('href')).toBe('/editor/d1');
    expect(row.textContent).toContain(new Date('2026-12-15T10:00:00.000Z').toLocaleDateString('en-US'));
    expect(screen.getByRole('link', { name: 'New document' }).getAttribute('href')).toBe('/editor?create=true');
    expect(screen.getByRole('link', { name: 'Trash' }).getAttribute('href')).toBe('/trash');
  });

  it.each<[string, Array<boolean | string | null>, string | null]>([
    ['a cancelled confirmation sends nothing', [false], null],
    ['a cancelled prompt sends nothing', [true, null], null],
    ['a wrong text is refused and the row stays', [true, 'delete'], 'delete'],
    ['the typed "DELETE" deletes an untitled document', [true, 'DELETE'], 'DELETE'],
  ])('%s', async (_name, [confirmed, typed], sent) => {
    const calls = stubService([{ docId: 't1', title: '' }, { docId: 't2', title: 'Notes' }]);
    vi.spyOn(window, 'confirm').mockReturnValue(confirmed as boolean);
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue((typed ?? null) as string | null);
    await openApp('/trash');
    await screen.findByText('Notes');
    const untitled = screen.getByText('Untitled').closest('li')!;
    expect(untitled.textContent).toContain(`Permanently deleted on ${new Date('2026-12-31T10:00:00.000Z').toLocaleDateString('en-US')}`);
    fireEvent.click(within(untitled).getByRole('button', { name: 'Delete permanently' }));

    const deletions = () => calls.filter((call) => call.path.endsWith('/permanent'));
    if (sent === null) {
      await vi.waitFor(() => expect(window.confirm).toHaveBeenCalledOnce());
      if (confirmed) expect(prompt).toHaveBeenCalledWith('Type “DELETE” to confirm permanent deletion:');
      await act(async () => undefined);
      expect(deletions()).toEqual([]);
      return;
    }
    await vi.waitFor(() => expect(deletions()).toHaveLength(1));
    expect(deletions()[0]).toMatchObject({ method: 'DELETE', path: '/api/documents/t1/permanent', body: { confirmation: sent } });
    if (sent === 'DELETE') {
      await vi.waitFor(() => expect(screen.queryByText('Untitled')).toBeNull());
    } else {
      expect((await screen.findByRole('alert')).textContent).toBe('The action failed. Please try again.');
      expect(screen.getByText('Untitled')).toBeTruthy();
    }
    expect(screen.getByText('Notes')).toBeTruthy();
  });
});
