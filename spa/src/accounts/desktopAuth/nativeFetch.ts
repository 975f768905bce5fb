import { getServiceOrigin } from '../../frame/config';
import { isDesktopLocalModeSelected } from '../../library/localMode/localMode';

// The shell's HTTP client as the page's fetch. It runs outside the web view,
// so the service needs no CORS for the app's origin, and it never follows a
// redirect for a request that carries a token.

export const CONNECT_TIMEOUT_MS = 10_000;

/** What a caller may add to a request: the most body bytes the shell reads before it fails the request. */
export interface DesktopFetchInit extends RequestInit {
  maxBodyBytes?: number;
}

interface ShellRequestInit extends DesktopFetchInit {
  connectTimeout?: number;
  maxRedirections?: number;
}

/** Whether a request failed because its answer's body passed the shell's bound (its own or the request's). */
export function isResponseTooLarge(error: unknown): boolean {
  return String(error instanceof Error ? error.message : error).startsWith('http_response_too_large');
}

declare global {
  interface Window {
    __VANTREL_HTTP__?: { fetch(input: RequestInfo | URL, init?: ShellRequestInit): Promise<Response> };
  }
}

export async function desktopNativeFetch(url: string | URL, init: DesktopFetchInit = {}): Promise<Response> {
  if (isDesktopLocalModeSelected()) throw new Error('local_mode_network_disabled');
  const client = window.__VANTREL_HTTP__;
  if (!client) throw new Error('desktop_runtime_unavailable');
  const target = new URL(url, `${getServiceOrigin()}/`);
  // Header names are case-insensitive here, as in the shell's client.
  const carriesToken = new Headers(init.headers).has('authorization');
  const options: ShellRequestInit = { ...init, connectTimeout: CONNECT_TIMEOUT_MS };
  if (carriesToken) options.maxRedirections = 0;
  return client.fetch(target.toString(), options);
}
