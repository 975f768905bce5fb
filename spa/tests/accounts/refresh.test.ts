import { beforeEach, describe, expect, it } from 'vitest';
import { desktopFetch } from '../../src/accounts/desktopFetch';
import { clearDesktopSession } from '../../src/accounts/desktopAuth/credentialStore';
import { DesktopAccountMismatchError, DesktopCredentialStoreError, DesktopSessionChangedError } from '../../src/accounts/desktopAuth/errors';
import { desktopNativeFetch } from '../../src/accounts/desktopAuth/nativeFetch';
import { refreshDesktopSession } from '../../src/accounts/desktopAuth/refresh';
import type { StoredSession } from '../../src/accounts/desktopAuth/tokens';
import { DESKTOP_LOCAL_MODE_SELECTED_KEY } from '../../src/library/localMode/localMode';
import type { FakeShell } from './fakeShellSession';
import { useServiceAndShell, type ServiceFixture } from './serviceFixture';

const context = useServiceAndShell();
let fixture: ServiceFixture;
let shell: FakeShell;
beforeEach(() => {
  ({ fixture, shell } = context);
});

const refreshRequests = () => fixture.service.desktop.tokenRequests.filter((request) => request.grantType === 'refresh_token');
const pairOf = (session: StoredSession | null) => session && [session.accessToken, session.refreshToken];

describe('refreshDesktopSession', () => {
  it('sends one token request for two refreshes at once and stores the new pair unmarked', async () => {
    const signedIn = await fixture.signIn('ada');
    shell.credentials.session = signedIn;
    const [first, second] = await Promise.all([refreshDesktopSession(signedIn.accessToken), refreshDesktopSession(signedIn.accessToken)]);
    expect(refreshRequests()).toHaveLength(1);
    expect(second).toEqual(first);
    expect(pairOf(first)).toEqual(pairOf(refreshRequests()[0].answered as StoredSession));
    expect(shell.credentials.session).toEqual(first);
    expect(shell.credentials.session?.refreshRequestId).toBeUndefined();
  });

  it('keeps the tokens another copy stored while its own refresh was refused', async () => {
    const signedIn = await fixture.signIn('ada');
    shell.credentials.session = signedIn;
    // Another copy renewed the refresh token with its own request id...
    const { desktop } = fixture.service;
    const renewed = await desktop.exchange({ grantType: 'refresh_token', clientId: 'vantrel-desktop', refreshToken: signedIn.refreshToken, refreshRequestId: 'other-copy' });
    const release = desktop.holdTokenAnswers();
    const refreshing = refreshDesktopSession(signedIn.accessToken);
    await waitFor(() => refreshRequests().length === 2);
    // ...and stored them before this page's answer came back.
    const newer: StoredSession = { ...signedIn, ...renewed.pair! };
    shell.credentials.session = newer;
    release();
    await expect(refreshing).resolves.toEqual(newer);
    expect(refreshRequests()[1].status).toBe(401);
    expect(shell.credentials.session).toEqual(newer);
  });

  it('refuses tokens of another account and keeps the old session', async () => {
    const ada = await fixture.signIn('ada');
    const bob = await fixture.signIn('bob');
    const mixed: StoredSession = { ...ada, refreshToken: bob.refreshToken };
    shell.credentials.session = mixed;
    await expect(refreshDesktopSession(ada.accessToken)).rejects.toBeInstanceOf(DesktopAccountMismatchError);
    expect(shell.credentials.session).toMatchObject({ ...mixed, refreshRequestId: refreshRequests()[0].refreshRequestId });
  });

  it('after a failed answer repeats the same request id and receives the same pair', async () => {
    const signedIn = await fixture.signIn('ada');
    shell.credentials.session = signedIn;
    fixture.service.desktop.failNextTokenAnswers(1);
    await expect(refreshDesktopSession(signedIn.accessToken)).rejects.toThrow('Desktop refresh failed (500)');
    const mark = shell.credentials.session?.refreshRequestId;
    expect(mark).toMatch(/^[A-Za-z0-9_-]{43}$/);

    const renewed = await refreshDesktopSession(signedIn.accessToken);
    const [failed, repeated] = refreshRequests();
    expect(repeated.refreshRequestId).toBe(failed.refreshRequestId);
    expect(repeated.refreshRequestId).toBe(mark);
    expect(pairOf(renewed)).toEqual(pairOf(repeated.answered as StoredSession));
    expect(shell.credentials.session).toEqual(renewed);
  });

  it('drops the session when the service no longer accepts its refresh token', async () => {
    const signedIn = await fixture.signIn('ada');
    shell.credentials.session = signedIn;
    await fixture.service.desktop.exchange({ grantType: 'refresh_token', clientId: 'vantrel-desktop', refreshToken: signedIn.refreshToken, refreshRequestId: 'elsewhere' });
    await expect(refreshDesktopSession(signedIn.accessToken)).resolves.toBeNull();
    expect(shell.credentials.session).toBeNull();
  });

  it('turns any failure of the credential store into DesktopCredentialStoreError', async () => {
    shell.failCredentialStore();
    await expect(refreshDesktopSession('vtl_app_at_x')).rejects.toBeInstanceOf(DesktopCredentialStoreError);
  });
});

describe('desktopFetch', () => {
  it('sends the token to the service only, never to another origin', async () => {
    shell.credentials.session = await fixture.signIn('ada');
    const answer = await desktopFetch('/api/auth/session');
    expect(((await answer.json()) as { user: { username: string } }).user.username).toBe('ada');
    await desktopFetch('http://127.0.0.1:9/elsewhere').catch(() => undefined);
    const [toService, elsewhere] = shell.httpCalls;
    expect(toService.url).toBe(`${fixture.service.url}/api/auth/session`);
    expect(toService.headers.get('authorization')).toBe(`Bearer ${shell.credentials.session!.accessToken}`);
    expect(toService.maxRedirections).toBe(0);
    expect(toService.connectTimeout).toBe(10_000);
    expect(elsewhere.url).toBe('http://127.0.0.1:9/elsewhere');
    expect(elsewhere.headers.has('authorization')).toBe(false);
  });

  it('reads the session once for requests close together, and sends no token after signing out here', async () => {
    shell.credentials.session = await fixture.signIn('ada');
    const token = `Bearer ${shell.credentials.session!.accessToken}`;
    shell.sessionReads.count = 0;
    for (let i = 0; i < 3; i++) await desktopFetch('/api/auth/session');
    expect(shell.sessionReads.count).toBe(1);
    await clearDesktopSession();
    await desktopFetch('/api/auth/session');
    expect(shell.httpCalls.map((call) => call.headers.get('authorization'))).toEqual([token, token, token, null]);
  });

  it('returns a redirect answer to a request with a token unfollowed, whatever the header case', async () => {
    // The consent form answers with a redirect to the app's deep link.
    const ada = fixture.service.store.findUserByLogin('ada')!;
    const form = new URLSearchParams({ clientId: 'vantrel-desktop', codeChallenge: 'c'.repeat(43), state: 's' }).toString();
    const headers = { AUTHORIZATION: 'Bearer vtl_app_at_x', Cookie: `vantrel_session=${fixture.service.store.createSession(ada.id)}` };
    const answer = await desktopNativeFetch(`${fixture.service.url}/desktop/authorize`, { method: 'POST', headers, body: form });
    expect(shell.httpCalls[0].maxRedirections).toBe(0);
    expect(answer.status).toBe(303);
    expect(answer.headers.get('location')).toMatch(/^vantrel:\/\/auth\?/);
  });

  it('refreshes an expired token once and retries with the new one', async () => {
    const signedIn = await fixture.signIn('ada');
    shell.credentials.session = signedIn;
    fixture.service.desktop.expireAccessTokens();
    const answers = await Promise.all(Array.from({ length: 5 }, () => desktopFetch('/api/auth/session')));
    expect(answers.map((answer) => answer.status)).toEqual([200, 200, 200, 200, 200]);
    expect(refreshRequests()).toHaveLength(1);
    const sent = shell.httpCalls.map((call) => call.headers.get('authorization'));
    expect(sent.filter((header) => header === `Bearer ${signedIn.accessToken}`)).toHaveLength(5);
    expect(sent.filter((header) => header === `Bearer ${shell.credentials.session!.accessToken}`)).toHaveLength(5);
  });

  it('throws DesktopSessionChangedError when a refresh brings another account', async () => {
    const ada = await fixture.signIn('ada');
    const bob = await fixture.signIn('bob');
    shell.credentials.session = ada;
    fixture.service.desktop.expireAccessTokens();
    const release = fixture.service.desktop.holdTokenAnswers();
    const request = desktopFetch('/api/auth/session');
    await waitFor(() => refreshRequests().length === 1);
    // Another window signs in as someone else meanwhile.
    shell.credentials.session = bob;
    release();
    await expect(request).rejects.toBeInstanceOf(DesktopSessionChangedError);
    expect(shell.credentials.session).toEqual(bob);
  });

  it('in local mode refuses at once and sends nothing', async () => {
    shell.credentials.session = await fixture.signIn('ada');
    window.localStorage.setItem(DESKTOP_LOCAL_MODE_SELECTED_KEY, '1');
    await expect(desktopFetch('/api/auth/session')).rejects.toThrow('local_mode_network_disabled');
    expect(shell.httpCalls).toEqual([]);
  });
});

async function waitFor(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !condition(); i++) await new Promise((resolve) => setTimeout(resolve, 5));
  if (!condition()) throw new Error('condition not met');
}
