import type { EditorTexts } from './editorTexts';

/**
 * What the image view needs from the desktop shell. The editor never reaches
 * the shell itself: the page that mounts it hands these in.
 */
export interface DesktopImageServices {
  /** True while the local library (no network) is open. */
  isLocalMode: () => boolean;
  /** A displayable URL for a source, or null when the offline store has none. */
  resolveImageSource: (source: string) => Promise<string | null>;
  /** The stored upload error code of a source's image, or null. */
  imageSyncError: (source: string) => Promise<string | null>;
  /** The service origin that proxied image paths are loaded from. */
  serviceBase?: string;
  imageHostOrigin?: string;
}

export interface EditorSurfaceServices {
  texts: EditorTexts;
  /** The translated text of an error code (dictionary `errors`), or undefined when there is none. */
  errorText: (code: string) => string | undefined;
  /** Present only inside the desktop shell. */
  desktopImages?: DesktopImageServices;
  /** The image host origin used to recognise hosted images in the browser. */
  imageHostOrigin?: string;
}
