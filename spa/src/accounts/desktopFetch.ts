import { getServiceOrigin } from '../frame/config';
import { getRecentDesktopSession } from './desktopAuth/credentialStore';
import { DesktopSessionChangedError } from './desktopAuth/errors';
import { desktopNativeFetch, type DesktopFetchInit } from './desktopAuth/nativeFetch';
import { refreshDesktopSession } from './desktopAuth/refresh';
import { isSameOrigin } from './desktopAuth/urls';

const MAX_ATTEMPTS = 3;

/**
 * The shell's fetch for service requests: the stored access token goes to the
 * service origin only, and a 401 is retried once per refreshed token.
 */
export async function desktopFetch(url: string | URL, init: DesktopFetchInit = {}): Promise<Response> {
  if (!isSameOrigin(url, getServiceOrigin())) return desktopNativeFetch(url, init);
  const session = await getRecentDesktopSession();
  let token = session?.accessToken ?? null;
  for (let attempt = 0; attempt < MAX_ATTEMPTS; attempt++) {
    const headers = new Headers(init.headers);
    if (token) headers.set('Authorization', `Bearer ${token}`);
    const response = await desktopNativeFetch(url, { ...init, headers });
    if (response.status !== 401 || !session) return response;
    if (init.signal?.aborted) throw init.signal.reason;

    const refreshed = await refreshDesktopSession(token);
    if (!refreshed) return response;
    if (refreshed.accountId !== session.accountId) throw new DesktopSessionChangedError();
    if (refreshed.accessToken === token) return response;
    token = refreshed.accessToken;
  }
  throw new DesktopSessionChangedError();
}
