import type { IncomingMessage, ServerResponse } from 'node:http';
import type { DesktopAuthority } from './desktopAuth.js';
import { bearerToken, HttpError, readCookie } from './http.js';
import type { Store, UserRow } from './store.js';

// What every route handler receives, and who is asking.

export const SESSION_COOKIE = 'vantrel_session';

export interface Context {
  request: IncomingMessage;
  response: ServerResponse;
  params: Record<string, string>;
  query: URLSearchParams;
  store: Store;
  desktop: DesktopAuthority;
  /** Origin of the image host that hosted image addresses name. */
  imageHostOrigin: string;
}

export type Handler = (context: Context) => Promise<void> | void;
export type Route = [method: string, pattern: string, handler: Handler];

export const unauthorized = () => new HttpError(401, 'unauthorized', 'Unauthorized');

/** The signed-in user: by the desktop's bearer token when one is sent, else by the browser's cookie. */
export function currentUser({ request, store, desktop }: Context): UserRow | undefined {
  const bearer = bearerToken(request);
  if (bearer === undefined) return store.userForSession(readCookie(request, SESSION_COOKIE));
  const userId = desktop.userForAccessToken(bearer);
  if (!userId) throw unauthorized();
  return store.userById(userId);
}

export function signedIn(context: Context): UserRow {
  const user = currentUser(context);
  if (!user) throw unauthorized();
  return user;
}
