import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../src/frame/i18n/locales';
import { queryKeys } from '../../src/frame/query/keys';
import { createAppRouter } from '../../src/frame/routes/router';
import { registerOpenModal } from '../../src/frame/ui/modals';
import { DESKTOP_MENU_ACTION_EVENT } from '../../src/frame/ui/useDesktopMenuAction';
import { desktopCreateDocument } from '../../src/library/offline/store';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { ACCOUNT, useStore } from '../library/harness';

const USER = {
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

let releaseModal: (() => void) | null = null;
beforeEach(() => window.localStorage.setItem(LOCALE_STORAGE_KEY, 'en'));
afterEach(() => {
  releaseModal?.();
  releaseModal = null;
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete window.__VANTREL_IPC__;
  delete window.__VANTREL_HTTP__;
  window.localStorage.clear();
});

async function openApp(path = '/docs') {
  const queryClient = new QueryClient();
  queryClient.setQueryData(queryKeys.session, { user: USER, revocationVersion: 0 });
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

/** Presses a key on the page; answers whether its default was prevented. */
function press(key: string, modifiers: { ctrlKey?: boolean; metaKey?: boolean; shiftKey?: boolean } = {}, target: Window | Element = window): boolean {
  let prevented = false;
  act(() => {
    prevented = !fireEvent.keyDown(target, { key, code: key.length === 1 ? `Key${key.toUpperCase()}` : key, ...modifiers });
  });
  return prevented;
}

const dialog = () => screen.queryByRole('dialog');
const input = () => within(screen.getByRole('dialog')).getByRole('combobox') as HTMLInputElement;
const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
const rowTitles = () => within(screen.getByRole('listbox')).getAllByRole('option').map((row) => row.querySelector('[data-search-title]')!.textContent);
const activeRow = () => within(screen.getByRole('listbox')).getAllByRole('option').findIndex((row) => row.getAttribute('aria-selected') === 'true');

describe('full-text search in a browser', () => {
  let searches: string[];
  let failSearch: boolean;
  beforeEach(() => {
    searches = [];
    failSearch = false;
    vi.stubGlobal('fetch', async (path: string) => {
      const url = new URL(String(path), 'http://page.test');
      if (url.pathname === '/api/auth/session') return Response.json({ user: USER });
      if (url.pathname !== '/api/documents/search') return Response.json({ error: 'not_found' }, { status: 404 });
      searches.push(url.searchParams.toString());
      if (failSearch) return Response.json({ error: 'server_error' }, { status: 500 });
      return Response.json({
        results: [
          { docId: 'd1', title: 'Plans for a.b( and AXB(', folderId: null, snippet: 'Plans', titleMatched: true, contentMatched: false, revision: 1, updatedAt: '' },
          { docId: 'd2', title: '<img src=x onerror=alert(1)>', folderId: null, snippet: '…the PLAN\nof record…', titleMatched: false, contentMatched: true, revision: 1, updatedAt: '' },
        ],
      });
    });
  });

  it('asks once, for the whole word, 180 ms after the last key; spaces ask nothing; a repeated term comes from the cache', async () => {
    await openApp();
    vi.useFakeTimers();
    const settle = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

    expect(press('k', { ctrlKey: true })).toBe(true);
    expect(dialog()?.getAttribute('aria-label')).toBe('Search all documents');
    expect(document.activeElement).toBe(input());
    expect(dialog()!.textContent).toContain('Press ⌘K / Ctrl+K anywhere');
    expect(dialog()!.textContent).not.toContain('Ctrl+Shift+F');

    type('   ');
    await settle(400);
    expect(searches).toEqual([]);
    expect(screen.getByRole('status').textContent).toBe('Enter a keyword to search your titles and Markdown content.');

    for (const text of ['p', 'pl', 'pla', ' plan ']) {
      type(text);
      await settle(100);
    }
    expect(searches).toEqual([]);
    await settle(80);
    expect(searches).toEqual(['q=plan&limit=20']);
    await settle(1000);
    expect(rowTitles()).toEqual(['Plans for a.b( and AXB(', '<img src=x onerror=alert(1)>']);
    // Service text stays text: marks only, no element from the title.
    expect(dialog()!.querySelector('img')).toBeNull();
    expect([...dialog()!.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['Plan', 'Plan', 'PLAN']);
    expect(dialog()!.textContent).toContain('Title match');
    expect(dialog()!.textContent).toContain('Content match');

    // Another word and back within 15 s: the first answer is reused.
    type('plans');
    await settle(200);
    type('plan');
    await settle(200);
    expect(searches).toEqual(['q=plan&limit=20', 'q=plans&limit=20']);

    // Escape closes; opening again starts empty.
    expect(press('Escape', {}, input())).toBe(true);
    expect(dialog()).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /^Search/ }));
    expect(input().value).toBe('');
    expect(screen.getByRole('status').textContent).toBe('Enter a keyword to search your titles and Markdown content.');
  });

  it('shows a failed search without asking again', async () => {
    failSearch = true;
    await openApp();
    press('k', { metaKey: true });
    type('plan');
    expect(await screen.findByText('Search failed. Please try again.')).toBeTruthy();
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(searches).toEqual(['q=plan&limit=20']);
  });

  it('leaves Ctrl+P to the browser and closes on a press outside the dialog', async () => {
    await openApp();
    expect(press('p', { ctrlKey: true })).toBe(false);
    expect(press('f', { ctrlKey: true, shiftKey: true })).toBe(false);
    expect(dialog()).toBeNull();
    press('k', { ctrlKey: true });
    fireEvent.mouseDown(dialog()!.parentElement!);
    expect(dialog()).toBeNull();
  });
});

describe('quick open and search in the shell', () => {
  let emit: (event: string, payload: unknown) => void;
  beforeEach(async () => {
    useStore();
    // The device is offline: the store answers, the service is never reached.
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('Failed to fetch');
    });
    const desktop = installFakeDesktop();
    emit = desktop.emit;
    for (let i = 1; i <= 60; i += 1) await desktopCreateDocument({ title: `Note ${i}`, content: i === 7 ? 'The harbour at dusk' : '' });
    await desktopCreateDocument({ title: 'a.b( versus axb(' });
  });

  it('filters titles to 50 rows with the more hint; the active row wraps; Enter opens it', async () => {
    const router = await openApp();
    expect(press('p', { ctrlKey: true })).toBe(true);
    expect(dialog()?.getAttribute('aria-label')).toBe('Quick open document');
    await waitFor(() => expect(rowTitles()).toHaveLength(50));
    type('NOTE');
    expect(rowTitles()).toHaveLength(50);
    expect(dialog()!.textContent).toContain('Press ⌘P / Ctrl+P anywhere · More documents match; keep typing to narrow the list');
    type('note 1');
    expect(rowTitles()).toHaveLength(11);
    expect(dialog()!.textContent).not.toContain('More documents match');

    expect(activeRow()).toBe(0);
    press('ArrowUp', {}, input());
    expect(activeRow()).toBe(10);
    press('ArrowDown', {}, input());
    expect(activeRow()).toBe(0);
    press('ArrowDown', {}, input());
    const chosen = rowTitles()[1];
    press('Enter', {}, input());
    expect(dialog()).toBeNull();
    await waitFor(() => expect(router.state.location.pathname).toMatch(/^\/editor\/[0-9a-f-]{36}$/));
    expect(chosen).toBe('Note 10');
  });

  it('marks a title literally and does nothing on Enter without rows', async () => {
    const router = await openApp();
    press('p', { ctrlKey: true });
    await waitFor(() => expect(rowTitles()).toHaveLength(50));
    type('A.B(');
    expect(rowTitles()).toEqual(['a.b( versus axb(']);
    expect([...dialog()!.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['a.b(']);

    type('nothing like it');
    expect(screen.getByRole('status').textContent).toBe('No documents to open.');
    press('Enter', {}, input());
    expect(dialog()).not.toBeNull();
    expect(router.state.location.pathname).toBe('/docs');
  });

  it('switches modes by key with an empty input, swallows keys under another dialog, and answers the menu', async () => {
    await openApp();
    emit(DESKTOP_MENU_ACTION_EVENT, 'search-all-documents');
    await waitFor(() => expect(dialog()?.getAttribute('aria-label')).toBe('Search all documents'));
    expect(dialog()!.textContent).toContain('Press ⌘K / Ctrl+K anywhere · ⌘⇧F / Ctrl+Shift+F');
    type('HARBOUR');
    await waitFor(() => expect(rowTitles()).toEqual(['Note 7']));
    expect(dialog()!.querySelector('mark')!.textContent).toBe('harbour');

    expect(press('p', { ctrlKey: true }, input())).toBe(true);
    expect(dialog()?.getAttribute('aria-label')).toBe('Quick open document');
    expect(input().value).toBe('');

    // Another dialog above: the key is taken from the menu but changes nothing.
    type('note 5');
    releaseModal = registerOpenModal();
    expect(press('f', { ctrlKey: true, shiftKey: true }, input())).toBe(true);
    expect(press('Escape', {}, input())).toBe(false);
    expect(dialog()?.getAttribute('aria-label')).toBe('Quick open document');
    expect(input().value).toBe('note 5');
    releaseModal();

    press('Escape', {}, input());
    expect(dialog()).toBeNull();
    releaseModal = registerOpenModal();
    expect(press('p', { ctrlKey: true })).toBe(true);
    expect(press('k', { ctrlKey: true })).toBe(true);
    emit(DESKTOP_MENU_ACTION_EVENT, 'quick-open');
    expect(dialog()).toBeNull();
  });
});
