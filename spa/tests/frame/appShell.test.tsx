import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { IMAGE_QUOTA_EVENT } from '../../src/frame/api/apiError';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { useSignOut } from '../../src/frame/query/session';
import { createAppRouter } from '../../src/frame/routes/router';
import { hasOpenModal } from '../../src/frame/ui/modals';
import { installFakeDesktop } from './fakeDesktop';

let logoutStatus = 200;
beforeEach(() => {
  logoutStatus = 200;
  window.localStorage.clear();
  vi.stubGlobal('fetch', async (path: string) => {
    if (path.endsWith('/api/auth/logout') || path.endsWith('/api/auth/desktop/revoke')) return new Response('{}', { status: logoutStatus });
    return new Response(JSON.stringify({ user: null }));
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('storage quota dialog', () => {
  it('opens on a quota event as a modal and leads to the storage settings', async () => {
    const router = createAppRouter();
    router.update({ ...router.options, history: createMemoryHistory({ initialEntries: ['/docs'] }) });
    const client = new QueryClient();
    const invalidate = vi.spyOn(client, 'invalidateQueries');
    render(
      <I18nProvider>
        <QueryClientProvider client={client}>
          <RouterProvider router={router} />
        </QueryClientProvider>
      </I18nProvider>,
    );
    await act(async () => router.load());

    const outside = document.body.appendChild(document.createElement('button'));
    outside.focus();
    act(() => {
      window.dispatchEvent(new CustomEvent(IMAGE_QUOTA_EVENT, { detail: { usedBytes: 1536, quotaBytes: 1048576 } }));
    });
    const dialog = await screen.findByRole('alertdialog');
    expect(dialog.textContent).toContain("You've used 1.5 KB of your 1 MB cloud storage");
    expect(hasOpenModal()).toBe(true);
    // It takes the focus and keeps Tab inside itself.
    const [dismiss, manage] = ['Got it', 'View usage'].map((name) => screen.getByRole('button', { name }));
    expect(document.activeElement).toBe(dismiss);
    fireEvent.keyDown(dismiss, { key: 'Tab' });
    expect(document.activeElement).toBe(manage);
    fireEvent.keyDown(manage, { key: 'Tab' });
    expect(document.activeElement).toBe(dismiss);
    fireEvent.keyDown(dismiss, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(manage);
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ['storage-usage'] });

    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(hasOpenModal()).toBe(false);
    expect(document.activeElement).toBe(outside);

    act(() => {
      window.dispatchEvent(new CustomEvent(IMAGE_QUOTA_EVENT, { detail: { usedBytes: 0, quotaBytes: 0 } }));
    });
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'View usage' })));
    expect(router.state.location.pathname).toBe('/settings');
    expect(router.state.location.search).toEqual({ section: 'storage' });
    expect(hasOpenModal()).toBe(false);
  });
});

describe('useSignOut', () => {
  function signedInClient() {
    const client = new QueryClient();
    client.setQueryData(['session'], { user: { authUserId: 'a' }, revocationVersion: 0 });
    client.setQueryData(['share', 't', 'reader'], { document: {} });
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    return { client, signOut: renderHook(() => useSignOut(), { wrapper }).result.current };
  }

  it('leaves a browser signed in when the service refuses the sign-out', async () => {
    logoutStatus = 500;
    const { client, signOut } = signedInClient();
    await expect(signOut()).rejects.toMatchObject({ status: 500 });
    expect(client.getQueryData(['session'])).toEqual({ user: { authUserId: 'a' }, revocationVersion: 0 });
    expect(client.getQueryData(['share', 't', 'reader'])).toBeDefined();
  });

  it('shows the signed-out state at once to a mounted session observer', async () => {
    vi.stubGlobal('fetch', async (path: string) =>
      path.endsWith('/api/auth/logout') ? new Response('{}') : new Promise<Response>(() => undefined));
    const { client, signOut } = signedInClient();
    client.setQueryData(['documents'], []);
    const { useUser } = await import('../../src/frame/query/session');
    function Who() {
      const user = useUser();
      return <p>{user ? `signed in as ${user.authUserId}` : 'signed out'}</p>;
    }
    render(
      <QueryClientProvider client={client}>
        <Who />
      </QueryClientProvider>,
    );
    expect(screen.getByText('signed in as a')).toBeTruthy();
    await act(async () => signOut());
    // Without a refetch: the session request is never answered here.
    expect(await screen.findByText('signed out')).toBeTruthy();
    expect(client.getQueryData(['documents'])).toBeUndefined();
    expect(client.getQueryData(['share', 't', 'reader'])).toBeUndefined();
  });

  it('clears the local session in the shell even when the service fails', async () => {
    const desktop = installFakeDesktop();
    logoutStatus = 500;
    const { client, signOut } = signedInClient();
    await signOut();
    expect(desktop.calls.map((call) => call.cmd)).toContain('desktop_session_clear');
    expect(client.getQueryData(['session'])).toBeUndefined();
    expect(client.getQueryData(['share', 't', 'reader'])).toBeUndefined();
    desktop.uninstall();
  });
});
