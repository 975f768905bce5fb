import type * as OfflineStore from '../../library/offline/store';
import { ApiError } from './apiError';

// The offline store, loaded on first use so that a browser never downloads it.
// Image, local-mode and share helpers join the store later; until they are
// exported, the routes that need them fall back as each caller states.

export interface UploadedImage {
  key: string;
  url: string;
  size?: number;
  contentType?: string;
  /** True when an animated GIF over the size limit was stored as a still image. */
  flattenedAnimation?: boolean;
}

export interface LaterStoreFunctions {
  desktopResolveImageSource(source: string): Promise<string | null>;
  desktopStoreLocalImage(file: Blob, owner?: string): Promise<UploadedImage>;
  desktopReleaseUnusedImages(sources: string[], owner?: string): Promise<unknown>;
  desktopCacheRemoteImage(url: string): Promise<string>;
  desktopPrepareDocumentForRemoteMutation(docId: string): Promise<boolean>;
}

/** The code of a call that needs a store helper this version does not have yet. */
export const DESKTOP_STORE_UNAVAILABLE_CODE = 'desktop_store_unavailable';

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
  return (await loadDesktopStore()).isDesktopLocalModeSelected();
}

export function hasStoreFunction(store: DesktopStore, name: keyof LaterStoreFunctions): boolean {
  return typeof store[name] === 'function';
}

/** The named helper of the store, or an `ApiError` with a clear code when it is not built yet. */
export function requireStoreFunction<K extends keyof LaterStoreFunctions>(store: DesktopStore, name: K): LaterStoreFunctions[K] {
  const fn = store[name];
  if (!fn) throw new ApiError(501, `${name} is not available in this version`, { code: DESKTOP_STORE_UNAVAILABLE_CODE });
  return fn as LaterStoreFunctions[K];
}
