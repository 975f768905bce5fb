// The shell's side of the desktop sign-in for page tests: the nine session
// commands over an in-memory credential store (with the shell's compare-and-
// swap rules), the opener, the deep-link plug-in, and its HTTP client as the
// real network. The shell's own commands are tested in the shell.
import { forgetRecentDesktopSession } from '../../src/accounts/desktopAuth/credentialStore';
import type { StoredSession } from '../../src/accounts/desktopAuth/tokens';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { nodeHttpFetch } from './nodeHttp';

export interface Pending {
  state: string;
  codeVerifier: string;
  createdAt: number;
}

export interface HttpCall {
  url: string;
  headers: Headers;
  maxRedirections?: number;
  connectTimeout?: number;
}

const clone = <T>(value: T): T => (value == null ? value : structuredClone(value));

export function installFakeShell() {
  // A session set by a test was written outside the page, as another copy of the shell would.
  let session: StoredSession | null = null;
  const credentials: { session: StoredSession | null; pending: Pending | null } = {
    get session() {
      return session;
    },
    set session(value) {
      session = value;
      forgetRecentDesktopSession();
    },
    pending: null,
  };
  const opened: string[] = [];
  const httpCalls: HttpCall[] = [];
  const sessionReads = { count: 0 };
  let failCredentialStore = false;
  let failOpener = false;

  const commands: Record<string, (args: Record<string, any>) => unknown> = {
    desktop_session_get: () => {
      sessionReads.count++;
      return clone(credentials.session);
    },
    desktop_session_store: ({ session }) => void (credentials.session = clone(session)),
    desktop_session_clear: () => void (credentials.session = null),
    desktop_session_prepare_refresh: ({ accessToken, requestId }) => {
      const stored = credentials.session;
      if (stored && stored.accessToken === accessToken && !stored.refreshRequestId) stored.refreshRequestId = requestId;
      return clone(stored);
    },
    desktop_session_replace: ({ expectedRefreshToken, expectedRequestId, session }) => {
      const stored = credentials.session;
      if (!stored) return null;
      if (stored.refreshToken !== expectedRefreshToken || (stored.refreshRequestId ?? null) !== (expectedRequestId ?? null)) return clone(stored);
      credentials.session = clone(session ?? null);
      return clone(session ?? null);
    },
    desktop_session_update_user: ({ accountId, userJson }) => {
      const stored = credentials.session;
      if (stored && stored.accountId === accountId) stored.userJson = userJson;
      return null;
    },
    desktop_pending_auth_get: () => clone(credentials.pending),
    desktop_pending_auth_store: ({ pending }) => void (credentials.pending = clone(pending)),
    desktop_pending_auth_clear: () => void (credentials.pending = null),
    'plugin:opener|open_url': ({ url }) => {
      if (failOpener) throw 'no browser';
      opened.push(url);
    },
    'plugin:deep-link|get_current': () => null,
  };

  const desktop = installFakeDesktop(
    (cmd, args) => {
      if (failCredentialStore && cmd.startsWith('desktop_session_')) throw 'secret service unavailable';
      const command = commands[cmd];
      if (!command) throw `Command ${cmd} not found`;
      return command((args ?? {}) as Record<string, any>) ?? null;
    },
    async (input, init = {}) => {
      const options = init as RequestInit & { maxRedirections?: number; connectTimeout?: number };
      httpCalls.push({ url: String(input), headers: new Headers(init.headers), maxRedirections: options.maxRedirections, connectTimeout: options.connectTimeout });
      return nodeHttpFetch(String(input), init, options.maxRedirections !== 0);
    },
  );
  return {
    credentials,
    opened,
    httpCalls,
    sessionReads,
    failCredentialStore(fail = true) {
      failCredentialStore = fail;
    },
    failOpener(fail = true) {
      failOpener = fail;
    },
    emitDeepLinks: (urls: string[]) => desktop.emit('deep-link://new-url', urls),
    uninstall: desktop.uninstall,
  };
}

export type FakeShell = ReturnType<typeof installFakeShell>;
