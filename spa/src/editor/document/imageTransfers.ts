import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { htmlImageSources, isExternalImageUrl, pastedImageFile, replaceHtmlImageSources } from '../paste/pastedImages';
import type { DocumentEditorServices } from './documentEditorServices';

// Images that arrive by paste or drop: files are stored one after another,
// data URLs inside pasted HTML become stored files, and outside images are
// copied into the image store.

export interface TransferReport {
  /** Counts a running upload: +1 when it starts, -1 when it ends. */
  onUploading: (delta: number) => void;
  onError: (text: string) => void;
  onInfo: (text: string) => void;
}

export function imageFilesOf(data: DataTransfer | null): File[] {
  return Array.from(data?.files ?? []).filter((file) => file.type.startsWith('image/'));
}

async function storeFile(file: File, services: DocumentEditorServices, report: TransferReport): Promise<string | null> {
  report.onUploading(1);
  try {
    const stored = await services.uploadImage(file);
    if (stored.animationFlattened) report.onInfo(services.format(services.gifFlattenedText, { count: 1 }));
    return stored.url;
  } catch (failure) {
    report.onError(services.failureText(failure, services.texts.uploadFailed));
    return null;
  } finally {
    report.onUploading(-1);
  }
}

/** Inserts an image at the selection; right after an image that is selected, so images in a row keep their order. */
function insertImage(editor: Editor, src: string): void {
  const { selection } = editor.state;
  const range = selection instanceof NodeSelection ? selection.to : { from: selection.from, to: selection.to };
  editor.chain().focus().insertContentAt(range, { type: 'image', attrs: { src } }).run();
}

/** Stores the files in order, inserting each stored image at the selection. */
export async function uploadImageFiles(editor: Editor, files: File[], services: DocumentEditorServices, report: TransferReport): Promise<void> {
  for (const file of files) {
    const url = await storeFile(file, services, report);
    if (url && !editor.isDestroyed) insertImage(editor, url);
  }
}

const isDataUrl = (source: string) => /^data:/i.test(source);

/** True when pasted HTML carries images as data URLs, which must be stored before they go in. */
export function hasDataUrlImages(html: string): boolean {
  return htmlImageSources(html).some(isDataUrl);
}

/**
 * Stores each distinct data-URL image of pasted HTML, inserts the HTML with
 * the stored URLs in their place (failed ones stay as they were), then copies
 * outside images.
 */
export async function pasteHtmlWithDataImages(editor: Editor, html: string, services: DocumentEditorServices, report: TransferReport): Promise<void> {
  const mapping = new Map<string, string>();
  const dataUrls = htmlImageSources(html).filter(isDataUrl);
  for (const [index, dataUrl] of dataUrls.entries()) {
    const file = pastedImageFile(dataUrl, index);
    if (!file) continue;
    const url = await storeFile(file, services, report);
    if (url) mapping.set(dataUrl, url);
  }
  if (editor.isDestroyed) return;
  // The HTML is parsed inertly into the schema; rewritten sources are escaped.
  editor.chain().focus().insertContent(replaceHtmlImageSources(html, mapping)).run();
  await rehostRemoteImages(editor, services, report);
}

/** Outside images of the document that the image store does not hold yet. */
export function remoteImageSources(editor: Editor): string[] {
  const sources = new Set<string>();
  editor.state.doc.descendants((node) => {
    const src = node.type.name === 'image' ? node.attrs.src : null;
    if (typeof src === 'string' && isExternalImageUrl(src)) sources.add(src);
  });
  return [...sources];
}

/** Copies outside images into the image store and points every image at its copy, without an undo entry. */
export async function rehostRemoteImages(editor: Editor, services: DocumentEditorServices, report: TransferReport): Promise<void> {
  const copies = new Map<string, string>();
  let failure: unknown = null;
  let failed = false;
  for (const source of remoteImageSources(editor)) {
    try {
      copies.set(source, await services.fetchImageToBucket(source));
    } catch (error) {
      failed = true;
      failure ??= error;
    }
  }
  if (copies.size > 0 && !editor.isDestroyed) {
    const { tr } = editor.state;
    editor.state.doc.descendants((node, pos) => {
      const copy = node.type.name === 'image' ? copies.get(node.attrs.src) : undefined;
      if (copy) tr.setNodeAttribute(pos, 'src', copy);
    });
    if (tr.docChanged) editor.view.dispatch(tr.setMeta('addToHistory', false));
  }
  if (failed) report.onError(services.localModeText(failure) ?? services.failureText(failure, services.texts.rehostFailed));
}
