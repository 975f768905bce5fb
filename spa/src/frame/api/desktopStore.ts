import type * as OfflineStore from '../../library/offline/store';

// The offline store, loaded on first use so that a browser never downloads it.
// Image, local-mode and share helpers join the store later; until they are
// exported, the routes that need them fall back as each caller states.

export interface UploadedImage {
  key: string;
  url: string;
  size?: number;
  contentType?: string;
}

export interface LaterStoreFunctions {
  desktopResolveImageSource(source: string): Promise<string | null>;
  desktopStoreLocalImage(file: Blob, owner?: string): Promise<UploadedImage>;
  desktopReleaseUnusedImages(sources: string[], owner?: string): Promise<unknown>;
  desktopCacheRemoteImage(url: string): Promise<string>;
  desktopPrepareDocumentForRemoteMutation(docId: string): Promise<boolean>;
  isDesktopLocalModeSelected(): boolean | Promise<boolean>;
}

export type DesktopStore = typeof OfflineStore & Partial<LaterStoreFunctions>;

let loading: Promise<DesktopStore> | null = null;

export function loadDesktopStore(): Promise<DesktopStore> {
  loading ??= import('../../library/offline/store').catch((failure: unknown) => {
    loading = null;
    throw failure;
  });
  return loading;
}

export async function isLocalModeSelected(): Promise<boolean> {
  const store = await loadDesktopStore();
  return store.isDesktopLocalModeSelected ? await store.isDesktopLocalModeSelected() : false;
}

/** The named helper of the store, or a clear failure when it is not built yet. */
export function requireStoreFunction<K extends keyof LaterStoreFunctions>(store: DesktopStore, name: K): LaterStoreFunctions[K] {
  const fn = store[name];
  if (!fn) throw new Error(`${name}_unavailable`);
  return fn as LaterStoreFunctions[K];
}
