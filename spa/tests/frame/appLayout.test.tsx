import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOCAL_LIBRARY_USER } from '../../src/accounts/desktopSession';
import type { SessionUser } from '../../src/frame/api/operations/auth';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { createAppRouter } from '../../src/frame/routes/router';
import { hasOpenModal, registerOpenModal } from '../../src/frame/ui/modals';
import { installFakeDesktop } from './fakeDesktop';

const ACCOUNT: SessionUser = {
  id: 7,
  authUserId: 'acct-7',
  email: 'ada@example.com',
  username: 'ada',
  nickname: 'Ada',
  avatarUrl: '',
  createdAt: '',
  isVerified: true,
  isAdmin: false,
  hasPassword: true,
};

let fetched: string[] = [];
beforeEach(() => {
  fetched = [];
  window.localStorage.clear();
  vi.stubGlobal('fetch', async (path: string) => {
    fetched.push(String(path));
    if (String(path).endsWith('/api/storage/usage')) return new Response(JSON.stringify({ usedBytes: 900, quotaBytes: 1000 }));
    return new Response(JSON.stringify({ user: null }));
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete window.__VANTREL_IPC__;
});

async function mount(path: string, user: SessionUser | null = null) {
  const router = createAppRouter();
  router.update({ ...router.options, history: createMemoryHistory({ initialEntries: [path] }) });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(['session'], { user, revocationVersion: 0 });
  const view = render(
    <I18nProvider>
      <QueryClientProvider client={client}>
        <RouterProvider router={router} />
      </QueryClientProvider>
    </I18nProvider>,
  );
  await act(async () => router.load());
  return { router, client, view };
}

function helpKey(target: Window | Element = window) {
  fireEvent.keyDown(target, { key: '/', code: 'Slash', ctrlKey: true });
}

describe('shortcut help', () => {
  it('toggles with Ctrl+/ only by the open-dialog rule and gives the focus back', async () => {
    await mount('/docs');
    const outside = document.body.appendChild(document.createElement('button'));
    outside.focus();

    const other = registerOpenModal();
    helpKey();
    expect(screen.queryByRole('dialog')).toBeNull();
    other();

    helpKey();
    const dialog = await screen.findByRole('dialog', { name: 'Keyboard shortcuts' });
    expect(hasOpenModal()).toBe(true);
    expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: 'Close' }));

    // Another dialog over the help: the key leaves both alone.
    const over = registerOpenModal();
    helpKey();
    expect(screen.queryByRole('dialog')).not.toBeNull();
    over();

    helpKey();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(hasOpenModal()).toBe(false);
    expect(document.activeElement).toBe(outside);
    outside.remove();
  });

  it('prevents the key so nothing else acts on it, and ignores a key already handled', async () => {
    await mount('/docs');
    const first = new KeyboardEvent('keydown', { key: '/', ctrlKey: true, cancelable: true });
    act(() => void window.dispatchEvent(first));
    expect(first.defaultPrevented).toBe(true);
    expect(screen.getByRole('dialog')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();

    const handled = new KeyboardEvent('keydown', { key: '/', ctrlKey: true, cancelable: true });
    handled.preventDefault();
    act(() => void window.dispatchEvent(handled));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows a browser no desktop-only rows and no Panels section; the shell shows them', async () => {
    const browser = await mount('/docs');
    helpKey();
    let dialog = screen.getByRole('dialog');
    expect(dialog.textContent).toContain('Search documents');
    expect(dialog.textContent).toContain('Redo');
    expect(dialog.textContent).not.toContain('Quick open');
    expect(dialog.querySelector('[data-section="panels"]')).toBeNull();
    // "Other" platforms spell the keys out; redo has both spellings.
    expect(dialog.textContent).toContain('CtrlY');
    expect(dialog.textContent).toMatch(/CtrlYorCtrlShiftZ/);
    browser.view.unmount();

    installFakeDesktop();
    await mount('/docs');
    helpKey();
    dialog = screen.getByRole('dialog');
    expect(dialog.textContent).toContain('Quick open');
    expect(dialog.querySelector('[data-section="panels"]')?.textContent).toContain('still makes text bold');
  });
});

describe('local mode', () => {
  it.each([
    ['/settings', true],
    ['/repositories', true],
    ['/documents', false],
    ['/docs', false],
  ])('%s shows the local-mode card: %s', async (path, card) => {
    installFakeDesktop();
    await mount(path, LOCAL_LIBRARY_USER);
    expect(screen.queryByRole('button', { name: 'Use a Vantrel account' }) !== null).toBe(card);
  });

  it('offers only editor, space and hub, and the menu enables editor items without the online ones', async () => {
    const desktop = installFakeDesktop();
    await mount('/editor/doc-1', LOCAL_LIBRARY_USER);
    const nav = screen.getByRole('navigation', { name: 'Main navigation' });
    expect(within(nav).getAllByRole('link').map((link) => link.textContent)).toEqual(['Editor', 'My Space', 'Skills/Agent Hub']);
    const pushed = desktop.calls.filter((call) => call.cmd === 'desktop_set_menu_enabled').at(-1)?.args as { enabledActions: string[] };
    expect(pushed.enabledActions).toContain('save-document');
    expect(pushed.enabledActions).not.toContain('share-document');
    expect(pushed.enabledActions).not.toContain('check-updates');
  });
});

describe('header and user menu', () => {
  it('a signed-out browser sees every item, a Log in link and the footer', async () => {
    await mount('/docs');
    const nav = screen.getByRole('navigation', { name: 'Main navigation' });
    expect(nav.textContent).toContain('Download');
    expect(nav.textContent).toContain('Docs');
    expect(screen.getByRole('link', { name: 'Log in' }).getAttribute('href')).toBe('/login');
    expect(screen.getByRole('contentinfo')).toBeTruthy();
  });

  it('lists the entries in order and asks for storage usage only while open', async () => {
    installFakeDesktop();
    await mount('/documents', ACCOUNT);
    expect(fetched.some((path) => path.endsWith('/api/storage/usage'))).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'Account menu' }));
    const menu = screen.getByRole('menu', { name: 'Account menu' });
    const entries = within(menu).getAllByRole('menuitem').map((entry) => entry.textContent);
    expect(entries).toEqual([
      'Settings',
      'My Space',
      'Skills/Agent Hub',
      'My documents',
      'Trash',
      'Check for updates',
      'Switch to local mode',
      'Keyboard shortcuts⌘/Ctrl+/',
      'Log out',
    ]);
    expect(within(menu).getByText('My documents').getAttribute('aria-current')).toBe('page');
    await screen.findByText('900 B of 1,000 B used');
    expect(within(menu).getByRole('progressbar').dataset.level).toBe('near');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('changing the language replaces lang in the address without a new entry', async () => {
    const { router } = await mount('/docs?lang=en');
    const before = router.history.length;
    fireEvent.click(screen.getByRole('button', { name: 'Language' }));
    await act(async () => fireEvent.click(screen.getByRole('menuitemradio', { name: 'Français' })));
    expect(router.state.location.search).toEqual({ lang: 'fr' });
    expect(router.history.length).toBe(before);
    expect(document.documentElement.lang).toMatch(/^fr/);
  });
});

describe('native menu actions', () => {
  it('opens the documentation and the shortcut help, and neither while a dialog is open', async () => {
    const desktop = installFakeDesktop();
    const { router } = await mount('/documents', ACCOUNT);
    const release = registerOpenModal();
    await act(async () => desktop.emit('vantrel:desktop-menu-action', 'open-documentation'));
    await act(async () => desktop.emit('vantrel:desktop-menu-action', 'show-keyboard-shortcuts'));
    expect(router.state.location.pathname).toBe('/documents');
    expect(screen.queryByRole('dialog')).toBeNull();
    release();

    await act(async () => desktop.emit('vantrel:desktop-menu-action', 'show-keyboard-shortcuts'));
    expect(screen.getByRole('dialog', { name: 'Keyboard shortcuts' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    await act(async () => desktop.emit('vantrel:desktop-menu-action', 'open-documentation'));
    expect(router.state.location.pathname).toBe('/docs');
  });
});
