import type { Editor } from '@tiptap/core';

/** Marks transactions that only swap an image's storage location, so they are not reported as edits. */
export const DESKTOP_IMAGE_MAPPING_META = 'vantrel:desktop-image-mapping';

export function replaceImageSource(editor: Editor, oldSource: string, newSource: string): boolean {
  const { tr } = editor.state;
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === 'image' && node.attrs.src === oldSource) tr.setNodeAttribute(pos, 'src', newSource);
  });
  if (!tr.docChanged) return false;
  tr.setMeta('addToHistory', false).setMeta(DESKTOP_IMAGE_MAPPING_META, true);
  editor.view.dispatch(tr);
  return true;
}
