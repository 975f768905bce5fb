import type { Editor } from '@tiptap/core';
import type { ExportTarget } from './exportRunner';

// The document on screen, found through the editor pane's print markers: its
// printable area, the title it shows and the editor inside it. TipTap puts
// the editor on its view's element.

type EditorElement = HTMLElement & { editor?: Editor };

export function onScreenExportTarget(root: ParentNode = document): ExportTarget {
  // Panes kept aside stay in the page, hidden from assistive technology; the one on screen is not.
  const printSource =
    Array.from(root.querySelectorAll<HTMLElement>('[data-vantrel-print-source]')).find((source) => source.closest('[aria-hidden="true"]') === null) ?? null;
  const editorElement = (printSource ?? root).querySelector<EditorElement>('.ProseMirror');
  const title = printSource?.querySelector('.vt-doc-title')?.getAttribute('data-title') ?? '';
  return { editor: editorElement?.editor ?? null, title, printSource };
}
