import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, createRootRoute, createRoute, createRouter, Outlet, RouterProvider } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetScrollMemory } from '../../src/editor/document/scrollMemory';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../src/frame/i18n/locales';
import { validateEditorSearch } from '../../src/frame/routes/search';
import { resetConflictDraftState } from '../../src/workspace/conflictDrafts';
import { DocumentImportProvider } from '../../src/library/transfer/DocumentImportProvider';
import { onScreenExportTarget } from '../../src/export/onScreenTarget';
import { EditorPage, LOCAL_DRAFT_KEY } from '../../src/workspace/EditorPage';
import { queryKeys } from '../../src/frame/query/keys';
import { useDocuments } from '../../src/frame/query/library';
import { useSession } from '../../src/frame/query/session';
import { FakeService, refusableStorage } from './fakeService';

const ACCOUNT = 'ada@1';
let service: FakeService;
let router: ReturnType<typeof makeRouter>;
let queryClient: QueryClient;

/** Another page that reads the document list once signed in, as the home page does. */
function ListingPage() {
  const session = useSession();
  const documents = useDocuments(Boolean(session.data?.user));
  return <p>{documents.data ? `${documents.data.length} listed` : 'reading'}</p>;
}

function makeRouter(path: string) {
  const root = createRootRoute({ component: Outlet });
  const listing = createRoute({ getParentRoute: () => root, path: '/', component: ListingPage });
  const editor = createRoute({ getParentRoute: () => root, path: '/editor', component: EditorPage, validateSearch: validateEditorSearch });
  const document = createRoute({ getParentRoute: () => editor, path: '$docId' });
  return createRouter({ routeTree: root.addChildren([listing, editor.addChildren([document])]), history: createMemoryHistory({ initialEntries: [path] }) });
}

beforeEach(() => {
  vi.stubGlobal('localStorage', refusableStorage().storage);
  localStorage.setItem(LOCALE_STORAGE_KEY, 'en');
  resetConflictDraftState();
  resetScrollMemory();
  service = new FakeService();
  service.account = ACCOUNT;
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function openPage(path = '/editor') {
  router = makeRouter(path);
  queryClient = new QueryClient();
  render(
    <I18nProvider>
      <QueryClientProvider client={queryClient}>
        {/* The layout holds the import owner around every page. */}
        <DocumentImportProvider owner={ACCOUNT}>
          <RouterProvider router={router} />
        </DocumentImportProvider>
      </QueryClientProvider>
    </I18nProvider>,
  );
  await act(async () => router.load());
}

const tabTitles = () => within(screen.getByRole('tablist', { name: 'Open documents' })).queryAllByRole('tab').map((tab) => tab.textContent);
const activeTab = () => screen.getByRole('tab', { selected: true }).textContent;
const pathname = () => router.state.location.pathname;
const tabBar = () => screen.getByRole('tablist', { name: 'Open documents' }).parentElement!;
const closeButton = (title: string) => within(screen.getByRole('tab', { name: new RegExp(title) })).getByRole('button', { name: 'Close tab' });

describe('EditorPage', () => {
  it('turns a local draft of an empty library into "Local draft imported" and removes the key', async () => {
    localStorage.setItem(LOCAL_DRAFT_KEY, 'Written before the library');
    await openPage();
    await waitFor(() => expect(pathname()).toBe('/editor/new-1'));
    expect(service.documents.get('new-1')).toMatchObject({ title: 'Local draft imported', content: 'Written before the library' });
    expect(localStorage.getItem(LOCAL_DRAFT_KEY)).toBeNull();
    await waitFor(() => expect(tabTitles()).toEqual(['Local draft imported']));
  });

  it('trashes a just-created document closed untouched, and keeps one whose title was typed', async () => {
    await openPage();
    await waitFor(() => expect(pathname()).toBe('/editor/new-1'));
    await screen.findByPlaceholderText('Document title');
    fireEvent.click(within(tabBar()).getByRole('button', { name: 'New document' }));
    fireEvent.click(await screen.findByRole('button', { name: /Blank document/ }));
    await waitFor(() => expect(pathname()).toBe('/editor/new-2'));
    await waitFor(() => expect(screen.getAllByPlaceholderText('Document title')).toHaveLength(2));
    const titleField = screen.getAllByPlaceholderText('Document title').find((field) => field.closest('[aria-hidden="true"]') === null)!;
    fireEvent.change(titleField, { target: { value: 'Kept' } });
    fireEvent.click(closeButton('Kept'));
    await waitFor(() => expect(pathname()).toBe('/editor/new-1'));
    await waitFor(() => expect(service.documents.get('new-2')?.title).toBe('Kept'));
    fireEvent.click(closeButton('Untitled'));
    await waitFor(() => expect(service.trashed).toEqual(['new-1']));
    expect(pathname()).toBe('/editor');
    await screen.findByText('Open a note from the document list');
  });

  it('restores the stored tabs and adds the route document as the active tab, then saves the set', async () => {
    for (const id of ['a', 'b', 'c']) service.put(id, { title: id.toUpperCase(), content: id });
    service.editorTabs = { tabs: ['a', 'b'], activeDocId: 'b' };
    await openPage('/editor/c');
    await waitFor(() => expect(tabTitles()).toEqual(['A', 'B', 'C']));
    expect(activeTab()).toBe('C');
    await waitFor(() => expect(service.editorTabs).toEqual({ tabs: ['a', 'b', 'c'], activeDocId: 'c' }), { timeout: 2000 });
  });

  it('keeps live panes where they are on a switch: hidden ones stay laid out, hidden from assistive technology, each under its own theme', async () => {
    service.put('a', { title: 'A', content: 'alpha', theme: 'wired' });
    service.put('b', { title: 'B', content: 'beta', theme: 'github' });
    service.editorTabs = { tabs: ['a', 'b'], activeDocId: 'b' };
    await openPage('/editor/b');
    fireEvent.click(await screen.findByRole('tab', { name: /^A/ }));
    await waitFor(() => expect(document.querySelectorAll('.ProseMirror')).toHaveLength(2));
    const panes = () => Array.from(document.querySelectorAll('section[aria-hidden]'));
    const [first, second] = panes();
    const fieldOf = (title: string) => screen.getAllByPlaceholderText('Document title').find((field) => (field as HTMLTextAreaElement).value === title)!;
    fieldOf('A').focus();
    const moved: Node[] = [];
    const observer = new MutationObserver((records) => records.forEach((record) => moved.push(...record.removedNodes)));
    observer.observe(first.parentElement!, { childList: true });
    for (const title of ['B', 'A', 'B']) {
      fireEvent.click(screen.getByRole('tab', { name: new RegExp(`^${title}`) }));
      await waitFor(() => expect(activeTab()).toBe(title));
    }
    // Keys typed after the switch never reach the document put aside, nor does focus that lands there later.
    expect(document.activeElement).not.toBe(fieldOf('A'));
    fieldOf('A').focus();
    expect(document.activeElement).not.toBe(fieldOf('A'));
    await act(async () => undefined);
    observer.disconnect();
    // A pane taken out of the page and put back would be laid out again from scratch.
    expect(moved).toEqual([]);
    expect(panes()).toEqual([first, second]);
    const hidden = panes().filter((pane) => pane.getAttribute('aria-hidden') === 'true');
    expect(hidden).toHaveLength(1);
    expect(hidden[0].textContent).toContain('alpha');
    // Both themes stay in the page, each limited to its own document.
    const themes = Array.from(document.querySelectorAll('style[data-vantrel-document-theme]'), (style) => style.textContent ?? '');
    expect(themes).toHaveLength(2);
    for (const [docId, css] of [['a', themes.find((text) => text.includes('"a"'))], ['b', themes.find((text) => text.includes('"b"'))]]) {
      expect(css).toBeDefined();
      expect(css!.split('}').filter((rule) => rule.includes('{')).every((rule) => rule.includes(`[data-vantrel-theme-scope="${docId}"]`))).toBe(true);
    }
    // Exports and printing find the document on screen, not a pane kept aside.
    expect(onScreenExportTarget().printSource?.closest('section')?.getAttribute('aria-hidden')).toBe('false');
    // A laid-out hidden pane has client rectangles too; Ctrl+F still opens only the visible pane's find bar.
    const rects = vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
    try {
      act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true, cancelable: true })));
      const bars = screen.getAllByLabelText('Find in this document…', { selector: 'input' });
      expect(bars).toHaveLength(1);
      expect(bars[0].closest('[aria-hidden="true"]')).toBeNull();
    } finally {
      rects.mockRestore();
    }
  });

  it('restores the tabs once a failing first read succeeds on its retry', async () => {
    service.put('a', { title: 'A' });
    service.put('b', { title: 'B' });
    service.editorTabs = { tabs: ['a', 'b'], activeDocId: 'b' };
    service.failingTabReads = 1;
    await openPage();
    await waitFor(() => expect(pathname()).toBe('/editor/b'), { timeout: 3000 });
    expect(tabTitles()).toEqual(['A', 'B']);
  });

  it('never lets a late tab answer reopen what close-all closed', async () => {
    service.put('a', { title: 'A' });
    service.put('b', { title: 'B' });
    service.editorTabs = { tabs: ['a', 'b'], activeDocId: 'b' };
    let release!: () => void;
    service.tabsHold = new Promise<void>((resolve) => (release = resolve));
    await openPage('/editor/a');
    await waitFor(() => expect(tabTitles()).toEqual(['A']));
    fireEvent.click(screen.getByRole('button', { name: 'Tab actions' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Close all' }));
    await screen.findByText('Closed 1 tabs');
    await act(async () => {
      release();
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    expect(tabTitles()).toEqual([]);
    expect(pathname()).toBe('/editor');
  });

  it('close-all keeps a tab whose save fails, and Undo brings back only documents that still exist, in order', async () => {
    for (const id of ['a', 'b', 'c']) service.put(id, { title: id.toUpperCase(), content: id });
    service.editorTabs = { tabs: ['a', 'b', 'c'], activeDocId: 'b' };
    await openPage('/editor/b');
    await waitFor(() => expect(tabTitles()).toEqual(['A', 'B', 'C']));
    const titleField = await screen.findByDisplayValue('B');
    fireEvent.change(titleField, { target: { value: 'B edited' } });
    // Someone else saved b meanwhile: the page's save is refused.
    service.documents.get('b')!.revision = 5;
    fireEvent.click(screen.getByRole('button', { name: 'Tab actions' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Close all' }));
    await screen.findByText('Closed 2 tabs Kept 1 tabs because they could not be saved.');
    expect(tabTitles()).toEqual(['B edited']);
    service.documents.delete('a');
    const listed = service.requests.filter((request) => request.path === '/api/documents').length;
    await act(() => queryClient.invalidateQueries({ queryKey: ['documents'] }));
    await waitFor(() => expect(service.requests.filter((request) => request.path === '/api/documents').length).toBeGreaterThan(listed));
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    await waitFor(() => expect(tabTitles()).toEqual(['B edited', 'C']));
    expect(activeTab()).toBe('B edited');
    expect(screen.queryByText(/^Closed/)).toBeNull();
  });

  it('renames a document that is not open through the saver, and keeps the old title when the save fails', async () => {
    service.put('a', { title: 'A', content: 'alpha' });
    service.put('b', { title: 'B', content: 'beta' });
    await openPage('/editor/a');
    const panelRow = (name: string) => within(screen.getByRole('tree')).getAllByRole('treeitem').find((item) => item.textContent?.includes(name))!;
    await waitFor(() => expect(panelRow('B')).toBeTruthy());
    const rename = async (title: string) => {
      fireEvent.mouseEnter(panelRow('B'));
      fireEvent.click(within(panelRow('B')).getByRole('button', { name: 'Rename document' }));
      const field = screen.getByRole('textbox', { name: 'Rename document' });
      fireEvent.change(field, { target: { value: title } });
      fireEvent.keyDown(field, { key: 'Enter' });
    };
    await rename('Beta');
    await waitFor(() => expect(service.documents.get('b')).toMatchObject({ title: 'Beta', content: 'beta', revision: 2 }));
    expect(service.writes('b').at(-1)?.body).toMatchObject({ expectedRevision: 1, title: 'Beta' });
    await waitFor(() => expect(screen.queryByRole('textbox', { name: 'Rename document' })).toBeNull());

    service.down = true;
    fireEvent.mouseEnter(panelRow('Beta'));
    fireEvent.click(within(panelRow('Beta')).getByRole('button', { name: 'Rename document' }));
    const field = screen.getByRole('textbox', { name: 'Rename document' });
    fireEvent.change(field, { target: { value: 'Gamma' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await screen.findByText('Could not save the new name. Please retry.');
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Rename document' }), { key: 'Escape' });
    expect(panelRow('Beta')).toBeTruthy();
    expect(service.documents.get('b')?.title).toBe('Beta');
    // The title was rolled back: nothing is left to save, and no tab opened for it.
    service.down = false;
    const writes = service.writes('b').length;
    await act(() => new Promise((resolve) => setTimeout(resolve, 900)));
    expect(service.writes('b')).toHaveLength(writes);
    expect(tabTitles()).toEqual(['A']);
  });

  it('keeps a document made elsewhere open against a list read before it was opened; a later list without it closes it', async () => {
    service.put('a', { title: 'A', content: 'a' });
    service.editorTabs = { tabs: ['a'], activeDocId: 'a' };
    // Another page reads the list; then another process makes "b", and the editor page opens on it.
    await openPage('/');
    await screen.findByText('1 listed');
    service.put('b', { title: 'B', content: 'made elsewhere' });
    let release!: () => void;
    service.listHold = new Promise<void>((resolve) => (release = resolve));
    await act(async () => router.navigate({ to: '/editor/$docId', params: { docId: 'b' } }));
    await waitFor(() => expect(tabTitles()).toHaveLength(2));
    await screen.findByText('made elsewhere');
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(pathname()).toBe('/editor/b');
    expect(service.requests.filter((request) => request.method === 'POST' && request.path === '/api/documents')).toEqual([]);

    service.listHold = null;
    release();
    await waitFor(() => expect(tabTitles()).toEqual(['A', 'B']));
    service.documents.delete('a');
    await act(async () => queryClient.invalidateQueries({ queryKey: queryKeys.documents }));
    await waitFor(() => expect(tabTitles()).toEqual(['B']));
    expect(pathname()).toBe('/editor/b');
  });

  it('moves the open document to the trash from the panel and opens the next one', async () => {
    service.put('a', { title: 'A' });
    service.put('b', { title: 'B' });
    vi.stubGlobal('confirm', () => true);
    await openPage('/editor/a');
    const row = await waitFor(() => within(screen.getByRole('tree')).getAllByRole('treeitem').find((item) => item.textContent?.includes('A'))!);
    fireEvent.mouseEnter(row);
    fireEvent.click(within(row).getByRole('button', { name: 'Move to trash' }));
    await waitFor(() => expect(pathname()).toBe('/editor/b'));
    expect(service.trashed).toEqual(['a']);
    await waitFor(() => expect(tabTitles()).toEqual(['B']));
  });
});
