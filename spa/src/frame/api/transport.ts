import { serviceUrl } from '../config';

// How the shell reaches the service for everything that is not a library
// operation. The page itself is served from the app scheme there, so paths are
// resolved against the service origin. The shell's authorised fetch (bearer
// token, refresh, local-mode refusal) replaces this one function; nothing else
// needs to change.

export function desktopServiceFetch(path: string, init: RequestInit): Promise<Response> {
  return fetch(serviceUrl(path), init);
}
