import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { beginDesktopAuthorization, completeDesktopAuthorization, initializeDesktopAuth } from '../../src/accounts/desktopAuth/authorization';
import { codeChallengeFor } from '../../src/accounts/desktopAuth/randomText';
import { safeRedirectTarget } from '../../src/accounts/desktopAuth/urls';
import { DESKTOP_LOCAL_MODE_SELECTED_KEY } from '../../src/library/localMode/localMode';
import { installFakeShell } from './fakeShellSession';
import { startServiceFixture, type ServiceFixture } from './serviceFixture';

let fixture: ServiceFixture;
let shell: ReturnType<typeof installFakeShell>;
let events: Array<{ name: string; detail: unknown }>;
let navigated: string[];

const EVENTS = ['vantrel:desktop-authenticated', 'vantrel:desktop-auth-error', 'vantrel:desktop-auth-stale', 'vantrel:x-oauth2-complete', 'vantrel:feishu-oauth-complete'];
const record = (event: Event) => events.push({ name: event.type, detail: (event as CustomEvent).detail });

beforeAll(async () => {
  fixture = await startServiceFixture();
  // One shell for the file: the deep-link listener is registered once per page.
  shell = installFakeShell();
  window.__VANTREL_SERVICE_ORIGIN__ = fixture.service.url;
  await initializeDesktopAuth();
  for (const name of EVENTS) window.addEventListener(name, record);
});
afterAll(async () => {
  for (const name of EVENTS) window.removeEventListener(name, record);
  shell.uninstall();
  delete window.__VANTREL_SERVICE_ORIGIN__;
  await fixture.close();
});
beforeEach(() => {
  events = [];
  navigated = [];
  shell.credentials.session = null;
  shell.credentials.pending = null;
  shell.opened.length = 0;
  fixture.service.desktop.tokenRequests.length = 0;
  vi.spyOn(window.location, 'replace').mockImplementation((url: string | URL) => void navigated.push(String(url)));
});
afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
});

async function settle(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !condition(); i++) await new Promise((resolve) => setTimeout(resolve, 5));
}

describe('browser sign-in', () => {
  it('opens the consent page, and the returning link signs in and reloads at the editor', async () => {
    window.localStorage.setItem(DESKTOP_LOCAL_MODE_SELECTED_KEY, '1');
    await beginDesktopAuthorization();
    expect(window.localStorage.getItem(DESKTOP_LOCAL_MODE_SELECTED_KEY)).toBeNull();

    const pending = shell.credentials.pending!;
    expect(pending.codeVerifier).toMatch(/^[A-Za-z0-9_-]{64}$/);
    expect(pending.state).toMatch(/^[A-Za-z0-9_-]{43}$/);
    const opened = new URL(shell.opened[0]);
    expect(`${opened.origin}${opened.pathname}`).toBe(`${fixture.service.url}/desktop/authorize`);
    expect(Object.fromEntries(opened.searchParams)).toEqual({
      client_id: 'vantrel-desktop',
      code_challenge: await codeChallengeFor(pending.codeVerifier),
      state: pending.state,
    });

    const link = await fixture.consent('ada', opened.searchParams.get('code_challenge')!, pending.state);
    shell.emitDeepLinks([link]);
    await settle(() => navigated.length > 0);

    expect(events.map((event) => event.name)).toEqual(['vantrel:desktop-authenticated']);
    expect(navigated).toEqual(['/editor']);
    expect(shell.credentials.pending).toBeNull();
    expect(shell.credentials.session?.accessToken).toMatch(/^vtl_app_at_/);
    expect(shell.credentials.session?.refreshToken).toMatch(/^vtl_app_rt_/);
    const exchanges = fixture.service.desktop.tokenRequests;
    expect(exchanges).toHaveLength(1);
    expect(exchanges[0]).toMatchObject({ grantType: 'authorization_code', codeVerifier: pending.codeVerifier, status: 200 });
  });

  it('a link 10 minutes and 1 ms after the attempt began fails and deletes the pending attempt', async () => {
    const now = Date.now();
    shell.credentials.pending = { state: 's1', codeVerifier: 'v'.repeat(64), createdAt: now - 600_001 };
    vi.spyOn(Date, 'now').mockReturnValue(now);
    await expect(completeDesktopAuthorization(new URL('vantrel://auth?code=c&state=s1'))).rejects.toThrow('Desktop authorization state is invalid or expired');
    expect(shell.credentials.pending).toBeNull();
    expect(fixture.service.desktop.tokenRequests).toEqual([]);
  });

  it.each([
    ['a link with another state', 'vantrel://auth?code=c&state=old', [{ name: 'vantrel:desktop-auth-stale', detail: null }], true],
    ['a link without a pending attempt', 'vantrel://auth?code=c&state=s1', [{ name: 'vantrel:desktop-auth-error', detail: 'desktop_auth_request_missing' }], false],
    ['a refused code', 'vantrel://auth?code=nope&state=s1', [{ name: 'vantrel:desktop-auth-error', detail: 'Desktop token exchange failed (400)' }], false],
    ['an X account link without status', 'vantrel://x-oauth2?code=k', [{ name: 'vantrel:x-oauth2-complete', detail: { status: '', code: 'k' } }], true],
    ['a Feishu link', 'vantrel://feishu-oauth?status=ok', [{ name: 'vantrel:feishu-oauth-complete', detail: { status: 'ok' } }], true],
    ['another scheme or host', 'https://example.test/auth?state=s1', [], true],
  ])('%s', async (_name, link, expected, keepsPending) => {
    const pending = { state: 's1', codeVerifier: 'v'.repeat(64), createdAt: Date.now() };
    if (!link.includes('code=c&state=s1')) shell.credentials.pending = pending;
    shell.emitDeepLinks(['not a url', link]);
    await settle(() => events.length >= expected.length && fixture.service.desktop.tokenRequests.every((request) => request.status !== undefined));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(events.map((event) => ({ name: event.name, detail: event.detail ?? null }))).toEqual(expected);
    expect(shell.credentials.pending).toEqual(keepsPending ? pending : null);
    expect(navigated).toEqual([]);
  });

  it('ignores every link while local mode is selected', async () => {
    shell.credentials.pending = { state: 's1', codeVerifier: 'v'.repeat(64), createdAt: Date.now() };
    window.localStorage.setItem(DESKTOP_LOCAL_MODE_SELECTED_KEY, '1');
    shell.emitDeepLinks(['vantrel://auth?code=c&state=s1', 'vantrel://auth?code=c&state=other']);
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(events).toEqual([]);
    expect(shell.credentials.pending?.state).toBe('s1');
  });

  it('forgets the attempt when the browser cannot be opened', async () => {
    shell.failOpener();
    await expect(beginDesktopAuthorization()).rejects.toThrow('no browser');
    expect(shell.credentials.pending).toBeNull();
    shell.failOpener(false);
  });
});

describe('safeRedirectTarget', () => {
  it.each([
    ['?redirectTo=%2Fsettings%3Fsection%3Dai', '/settings?section=ai'],
    ['?redirectTo=%20%2Fdocs%20', '/docs'],
    ['?redirectTo=%2F%2Fevil.test', '/fallback'],
    ['?redirectTo=%2Fa%5Cb', '/fallback'],
    ['?redirectTo=%2Fa%0Ab', '/fallback'],
    ['?redirectTo=https%3A%2F%2Fevil.test', '/fallback'],
    ['', '/fallback'],
  ])('%s gives %s', (query, expected) => {
    expect(safeRedirectTarget(query, '/fallback')).toBe(expected);
  });
});
