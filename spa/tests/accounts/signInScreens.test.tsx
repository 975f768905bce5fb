import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopAccountMismatchError, DesktopCredentialStoreError } from '../../src/accounts/desktopAuth/errors';
import { DesktopSessionErrorPanel } from '../../src/accounts/pages/DesktopSessionErrorPanel';
import { SIGN_IN_WAIT_MS } from '../../src/accounts/pages/DesktopLoginPage';
import { ApiError } from '../../src/frame/api/apiError';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../src/frame/i18n/locales';
import { queryKeys } from '../../src/frame/query/keys';
import { createAppRouter } from '../../src/frame/routes/router';
import { configureDesktopLocalMode, leaveDesktopLocalMode, readLocalModeConfigAtStartup, startupLocalModeConfigured } from '../../src/library/localMode/localMode';
import { useStore } from '../library/harness';
import { installFakeShell } from './fakeShellSession';

let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  window.localStorage.setItem(LOCALE_STORAGE_KEY, 'en');
  shell = installFakeShell();
  window.__VANTREL_SERVICE_ORIGIN__ = 'http://127.0.0.1:9';
  useStore();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  shell.uninstall();
  delete window.__VANTREL_SERVICE_ORIGIN__;
  window.localStorage.clear();
});

async function openSignIn(queryClient = new QueryClient()) {
  const router = createAppRouter();
  router.update({ ...router.options, history: createMemoryHistory({ initialEntries: ['/login'] }) });
  render(
    <I18nProvider>
      <QueryClientProvider client={queryClient}>
        <RouterProvider router={router} />
      </QueryClientProvider>
    </I18nProvider>,
  );
  await act(async () => router.load());
  return screen.findByRole('button', { name: 'Sign in to continue' });
}

describe('desktop sign-in screen', () => {
  it('waits for the browser, keeps waiting on a stale link and stops on a failure', async () => {
    fireEvent.click(await openSignIn());
    await screen.findByRole('button', { name: '…' });
    // The browser is opened after the pending sign-in is stored, a moment after the button changes.
    await vi.waitFor(() => expect(shell.opened).toHaveLength(1));

    act(() => void window.dispatchEvent(new Event('vantrel:desktop-auth-stale')));
    expect(screen.getByRole('alert').textContent).toContain('This sign-in link is from an earlier attempt.');
    expect(screen.getByRole('button', { name: '…' })).toBeTruthy();

    act(() => void window.dispatchEvent(new CustomEvent('vantrel:desktop-auth-error', { detail: 'x' })));
    expect(screen.getByRole('alert').textContent).toBe('Authorization could not be completed. Please try again.');
    expect(screen.getByRole('button', { name: 'Sign in to continue' })).toBeTruthy();
  });

  it('gives up after five minutes and forgets the attempt', async () => {
    const button = await openSignIn();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    fireEvent.click(button);
    await vi.waitFor(() => expect(shell.opened).toHaveLength(1));
    expect(shell.credentials.pending).not.toBeNull();
    await act(async () => void vi.advanceTimersByTime(SIGN_IN_WAIT_MS));
    await vi.waitFor(() => expect(shell.credentials.pending).toBeNull());
    expect(screen.getByRole('alert').textContent).toBe('Authorization timed out. Return to the app and sign in again.');
  });

  it('says when the browser could not be opened', async () => {
    shell.failOpener();
    fireEvent.click(await openSignIn());
    expect((await screen.findByRole('alert')).textContent).toBe('Authorization could not be completed. Please try again.');
    expect(shell.credentials.pending).toBeNull();
  });

  it('sets up the local library only with matching passwords of 8 characters or more', async () => {
    await openSignIn();
    await screen.findByText(/This password cannot be recovered/);
    const [password, confirmation] = [screen.getByLabelText('Local-mode password'), screen.getByLabelText('Confirm password')];
    const setUp = (first: string, second: string) => {
      fireEvent.change(password, { target: { value: first } });
      fireEvent.change(confirmation, { target: { value: second } });
      fireEvent.click(screen.getByRole('button', { name: 'Set up local mode' }));
    };
    setUp('eight888', 'eight889');
    expect((await screen.findByRole('alert')).textContent).toBe('The two passwords do not match.');
    setUp('seven77', 'seven77');
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe('The password must be at least 8 characters long.'));
  });

  it('offers the unlock form ready in its first render when the library was read as the page started', async () => {
    await configureDesktopLocalMode('eight888');
    leaveDesktopLocalMode();
    readLocalModeConfigAtStartup();
    await vi.waitFor(() => expect(startupLocalModeConfigured()).toBe(true));
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['disabled'] });
    await openSignIn();
    const password = screen.getByLabelText('Local-mode password');
    expect((password as HTMLInputElement).disabled).toBe(false);
    expect(screen.getByRole('button', { name: 'Unlock local library' })).toBeTruthy();
    observer.disconnect();
    expect(changes.filter((change) => change.target === password)).toEqual([]);
  });

  it('reads the tab set ahead once the library is open, after the new session dropped the old queries', async () => {
    const queryClient = new QueryClient();
    await openSignIn(queryClient);
    await screen.findByText(/This password cannot be recovered/);
    fireEvent.change(screen.getByLabelText('Local-mode password'), { target: { value: 'eight888' } });
    fireEvent.change(screen.getByLabelText('Confirm password'), { target: { value: 'eight888' } });
    fireEvent.click(screen.getByRole('button', { name: 'Set up local mode' }));
    await vi.waitFor(() => expect(queryClient.getQueryData(queryKeys.editorTabs)).toEqual({ tabs: [], activeDocId: null }), { timeout: 15_000 });
  });
});

describe('session error panel', () => {
  it.each([
    [new DesktopAccountMismatchError(), 'The verified account differs from the saved account.', true],
    [new DesktopCredentialStoreError(), 'Vantrel could not access the saved sign-in', true],
    [new ApiError(503, 'down'), 'The service or network is temporarily unavailable.', false],
  ])('%o', async (error, text, offersAuthorization) => {
    const retry = vi.fn();
    render(
      <I18nProvider>
        <DesktopSessionErrorPanel error={error} retrying={false} onRetry={retry} />
      </I18nProvider>,
    );
    expect(screen.getByText(new RegExp(text.replace(/[.]/g, '\\.'))).textContent).toContain(text);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(retry).toHaveBeenCalledOnce();
    const authorize = screen.queryByRole('button', { name: 'Authorize again' });
    expect(authorize !== null).toBe(offersAuthorization);
    if (!authorize) return;
    fireEvent.click(authorize);
    expect((await screen.findByRole('status')).textContent).toBe('Complete authorization in your browser, then return to the app.');
    expect(shell.opened).toHaveLength(1);
  });
});
