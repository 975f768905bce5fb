// The stand-in service with two accounts, and sign-ins done the way the
// service's consent page does them, for page tests of the desktop sign-in.
import { createHash } from 'node:crypto';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { startDevService, type DevService } from '../../../devservice/src/server';
import { parseDesktopTokenResponse, type StoredSession } from '../../src/accounts/desktopAuth/tokens';
import { installFakeShell, type FakeShell } from './fakeShellSession';
import { nodeHttpFetch } from './nodeHttp';

export interface ServiceFixture {
  service: DevService;
  /** The consent of a signed-in browser user: the deep link the browser is sent to. */
  consent(username: string, codeChallenge: string, state: string): Promise<string>;
  /** A complete sign-in, answered as the record the page stores. */
  signIn(username: string): Promise<StoredSession>;
  close(): Promise<void>;
}


export async function startServiceFixture(): Promise<ServiceFixture> {
  const service = await startDevService();
  for (const username of ['ada', 'bob']) service.store.createUser({ username, email: `${username}@example.test`, password: 'correct horse' });
  const json = (method: string, path: string, body: unknown, headers: Record<string, string> = {}) =>
    nodeHttpFetch(service.url + path, { method, headers: { 'Content-Type': 'application/json', ...headers }, body: JSON.stringify(body) });

  async function consent(username: string, codeChallenge: string, state: string): Promise<string> {
    const user = service.store.findUserByLogin(username)!;
    const cookie = `vantrel_session=${service.store.createSession(user.id)}`;
    const answer = await json('POST', '/api/auth/desktop/authorize', { clientId: 'vantrel-desktop', codeChallenge, state }, { Cookie: cookie });
    return ((await answer.json()) as { redirectUri: string }).redirectUri;
  }

  async function signIn(username: string): Promise<StoredSession> {
    const verifier = `verifier-${username}-`.padEnd(64, 'x');
    const link = new URL(await consent(username, createHash('sha256').update(verifier).digest('base64url'), 'fixture'));
    const tokens = await json('POST', '/api/auth/desktop/token', {
      grantType: 'authorization_code',
      clientId: 'vantrel-desktop',
      code: link.searchParams.get('code'),
      codeVerifier: verifier,
    });
    return parseDesktopTokenResponse(await tokens.json());
  }

  return { service, consent, signIn, close: () => service.close() };
}

/** One service for the file and, for each test, a fresh shell stand-in pointed at it. */
export function useServiceAndShell(): { fixture: ServiceFixture; shell: FakeShell } {
  const current = {} as { fixture: ServiceFixture; shell: FakeShell };
  beforeAll(async () => {
    current.fixture = await startServiceFixture();
  });
  afterAll(() => current.fixture.close());
  beforeEach(() => {
    current.shell = installFakeShell();
    window.__VANTREL_SERVICE_ORIGIN__ = current.fixture.service.url;
    current.fixture.service.desktop.tokenRequests.length = 0;
  });
  afterEach(() => {
    current.shell.uninstall();
    delete window.__VANTREL_SERVICE_ORIGIN__;
    window.localStorage.clear();
  });
  return current;
}
