// How the shell reaches the service for everything that is not a library
// operation: the authorised fetch of the desktop sign-in (service origin,
// bearer token, refresh, local-mode refusal), loaded on first use so that a
// browser never downloads it.

export async function desktopServiceFetch(path: string, init: RequestInit): Promise<Response> {
  const { desktopFetch } = await import('../../accounts/desktopFetch');
  return desktopFetch(path, init);
}
