// How the shell reaches the service for everything that is not a library
// operation. The shell's authorised fetch (bearer token, refresh, local-mode
// refusal) replaces this one function; nothing else needs to change.

export function desktopServiceFetch(path: string, init: RequestInit): Promise<Response> {
  return fetch(path, init);
}
