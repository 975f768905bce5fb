import { replaceLocalImageSources } from '../images/imageReference';
import { collectImageUrlMappings, DESKTOP_IMAGE_UPLOADED_EVENT, type ImageUrlMapping } from '../images/localImageUrls';
import type { StoreScope } from './storeScope';

export interface SavedSources {
  content: string | null;
  coverImageSource: string | null;
}

/** A save never writes back a local image source whose hosted copy already exists. */
export async function applyImageUrlMappings(
  scope: StoreScope,
  sources: SavedSources,
): Promise<SavedSources & { applied: ImageUrlMapping[] }> {
  if (scope.isLocal) return { ...sources, applied: [] };
  const texts = [sources.content ?? '', sources.coverImageSource ?? ''];
  const mappings = await collectImageUrlMappings(scope.db, scope.accountId, texts);
  const applied = mappings.filter(([localUrl]) => texts.some((text) => text.includes(localUrl)));
  return {
    content: sources.content === null ? null : replaceLocalImageSources(sources.content, applied),
    coverImageSource:
      sources.coverImageSource === null ? null : replaceLocalImageSources(sources.coverImageSource, applied),
    applied,
  };
}

export function announceImageUrlMappings(applied: readonly ImageUrlMapping[]): void {
  if (typeof window === 'undefined') return;
  for (const [localURL, remoteURL] of applied) {
    window.dispatchEvent(new CustomEvent(DESKTOP_IMAGE_UPLOADED_EVENT, { detail: { localURL, remoteURL } }));
  }
}
