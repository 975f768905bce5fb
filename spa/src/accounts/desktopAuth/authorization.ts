import { getDeepLinkProtocol, getDesktopClientId, getServiceOrigin } from '../../frame/config';
import { invoke } from '../../frame/desktop/bridge';
import { listen } from '../../frame/desktop/events';
import { isDesktopLocalModeSelected, leaveDesktopLocalMode } from '../../library/localMode/localMode';
import { storeDesktopSession } from './credentialStore';
import { desktopNativeFetch } from './nativeFetch';
import { codeChallengeFor, newCodeVerifier, newStateValue } from './randomText';
import { DESKTOP_TOKEN_PATH } from './refresh';
import { safeRedirectTarget } from './urls';

// The browser sign-in: the page keeps a PKCE verifier and a state value in
// the shell, opens the service's consent page in the system browser, and
// completes when the browser hands back a "vantrel://auth" link carrying the
// code. Only the latest attempt's state is accepted.

export const PENDING_AUTH_LIFETIME_MS = 600_000;
export const DESKTOP_AUTHENTICATED_EVENT = 'vantrel:desktop-authenticated';
export const DESKTOP_AUTH_ERROR_EVENT = 'vantrel:desktop-auth-error';
export const DESKTOP_AUTH_STALE_EVENT = 'vantrel:desktop-auth-stale';
const DEEP_LINK_EVENT = 'deep-link://new-url';
const STATE_INVALID = 'Desktop authorization state is invalid or expired';

interface PendingAuthorization {
  state: string;
  codeVerifier: string;
  createdAt: number;
}

const readPending = () => invoke<PendingAuthorization | null>('desktop_pending_auth_get');
export const cancelDesktopAuthorization = async (): Promise<void> => {
  await invoke('desktop_pending_auth_clear');
};

function dispatch(name: string, detail?: unknown): void {
  window.dispatchEvent(detail === undefined ? new Event(name) : new CustomEvent(name, { detail }));
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export async function beginDesktopAuthorization(): Promise<void> {
  // Deep links are ignored in local mode; the user has chosen an account now.
  leaveDesktopLocalMode();
  const codeVerifier = newCodeVerifier();
  const codeChallenge = await codeChallengeFor(codeVerifier);
  const state = newStateValue();
  await invoke('desktop_pending_auth_store', { pending: { state, codeVerifier, createdAt: Date.now() } });
  const query = new URLSearchParams({ client_id: getDesktopClientId(), code_challenge: codeChallenge, state });
  const address = `${getServiceOrigin()}/desktop/authorize?${query.toString()}`;
  try {
    await invoke('plugin:opener|open_url', { url: address });
  } catch (failure) {
    await cancelDesktopAuthorization().catch(() => undefined);
    throw failure;
  }
}

export async function completeDesktopAuthorization(link: URL): Promise<void> {
  const code = link.searchParams.get('code')?.trim() ?? '';
  const state = link.searchParams.get('state')?.trim() ?? '';
  const pending = await readPending();
  if (!code || !state || !pending || pending.state !== state) throw new Error(STATE_INVALID);
  if (Date.now() - pending.createdAt > PENDING_AUTH_LIFETIME_MS) {
    await cancelDesktopAuthorization();
    throw new Error(STATE_INVALID);
  }
  const response = await desktopNativeFetch(DESKTOP_TOKEN_PATH, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ grantType: 'authorization_code', clientId: getDesktopClientId(), code, codeVerifier: pending.codeVerifier }),
  });
  if (!response.ok) {
    await cancelDesktopAuthorization();
    throw new Error(`Desktop token exchange failed (${response.status})`);
  }
  await storeDesktopSession(await response.json());
  await cancelDesktopAuthorization();
}

async function handleAuthLink(link: URL): Promise<void> {
  let pending: PendingAuthorization | null;
  try {
    pending = await readPending();
  } catch (failure) {
    dispatch(DESKTOP_AUTH_ERROR_EVENT, messageOf(failure));
    return;
  }
  if (!pending) {
    dispatch(DESKTOP_AUTH_ERROR_EVENT, 'desktop_auth_request_missing');
    return;
  }
  if (pending.state !== link.searchParams.get('state')) {
    dispatch(DESKTOP_AUTH_STALE_EVENT);
    return;
  }
  try {
    await completeDesktopAuthorization(link);
  } catch (failure) {
    dispatch(DESKTOP_AUTH_ERROR_EVENT, messageOf(failure));
    return;
  }
  dispatch(DESKTOP_AUTHENTICATED_EVENT);
  window.location.replace(safeRedirectTarget(window.location.search, '/editor'));
}

async function handleBatch(urls: readonly unknown[]): Promise<void> {
  if (isDesktopLocalModeSelected()) return;
  for (const raw of urls) {
    let link: URL;
    try {
      link = new URL(String(raw));
    } catch {
      continue;
    }
    if (link.protocol !== getDeepLinkProtocol()) continue;
    const query = link.searchParams;
    if (link.host === 'auth') await handleAuthLink(link);
    else if (link.host === 'x-oauth2') dispatch('vantrel:x-oauth2-complete', { status: query.get('status') ?? '', code: query.get('code') ?? '' });
    else if (link.host === 'feishu-oauth') dispatch('vantrel:feishu-oauth-complete', { status: query.get('status') ?? '' });
  }
}

// One batch at a time, in arrival order; a failed batch does not stop the next.
let batches: Promise<void> = Promise.resolve();
function enqueueBatch(urls: readonly unknown[]): Promise<void> {
  batches = batches.then(() => handleBatch(urls)).catch((failure: unknown) => console.error('Desktop deep link failed', failure));
  return batches;
}

let initialized: Promise<void> | null = null;

/** Listens for deep links, then handles the ones the application was launched with. Idempotent. */
export function initializeDesktopAuth(): Promise<void> {
  initialized ??= (async () => {
    await listen<string[]>(DEEP_LINK_EVENT, (event) => void enqueueBatch(Array.isArray(event.payload) ? event.payload : []));
    const launched = await invoke<string[] | null>('plugin:deep-link|get_current');
    await enqueueBatch(launched ?? []);
  })();
  return initialized;
}
