import type { ParsedBodyCache } from '../markdown/parsedBody';
import type { EditorSurfaceServices } from '../services/editorServices';

/** An image the page stored for the editor. */
export interface StoredImage {
  url: string;
  /** True when an animated GIF over the size limit was flattened to a still image. */
  animationFlattened?: boolean;
}

/**
 * What the document editor needs from the page around it. The editor never
 * reaches the frame: uploads, service copies of outside images and failure
 * texts come in here.
 */
export interface DocumentEditorServices extends EditorSurfaceServices {
  /** Stores a pasted or dropped image file. */
  uploadImage: (file: File) => Promise<StoredImage>;
  /** Has the image store copy an outside image; answers the copy's URL. */
  fetchImageToBucket: (url: string) => Promise<string>;
  /** The text to show for a failure, or the fallback when it has none of its own. */
  failureText: (failure: unknown, fallback: string) => string;
  /** The text of a failure that only happened because the local library keeps the network off, else null. */
  localModeText: (failure: unknown) => string | null;
  /** Fills `{name}` markers of a dictionary text. */
  format: (text: string, values: Record<string, string | number>) => string;
  /** Texts from other dictionary sections. */
  gifFlattenedText: string;
  registerOpenModal: () => () => void;
  /** True while a modal dialog is open. */
  hasOpenModal: () => boolean;
  /** The application's confirmation; answers true to go on. */
  confirm: (message: string) => Promise<boolean>;
  /** Kept readings of long bodies, where the page keeps them. */
  parsedBodies?: ParsedBodyCache;
}
