import { isDesktopApp } from '../desktop/bridge';
import { hasStoreFunction, loadDesktopStore, requireStoreFunction } from './desktopStore';
import { isLocalImageUrl, responseFromDataUrl } from './localImages';
import { desktopServiceFetch } from './transport';

async function fetchLocalImage(path: string, init: RequestInit): Promise<Response> {
  const store = await loadDesktopStore();
  // Without the store's image resolution no local image can be read.
  if (!hasStoreFunction(store, 'desktopResolveImageSource')) return new Response(null, { status: 404 });
  const source = await requireStoreFunction(store, 'desktopResolveImageSource')(path);
  if (!source) return new Response(null, { status: 404 });
  const decoded = responseFromDataUrl(source);
  if (decoded) return decoded;
  if (source.startsWith('data:')) return new Response(null, { status: 404 });
  return fetch(source, { signal: init.signal ?? null });
}

/** The transport of every service request: same-origin fetch in a browser, the shell's routes otherwise. */
export function fetchAppResource(path: string, init: RequestInit = {}): Promise<Response> {
  if (!isDesktopApp()) return fetch(path, init);
  if (isLocalImageUrl(path)) return fetchLocalImage(path, init);
  return desktopServiceFetch(path, init);
}
