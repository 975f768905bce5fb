import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { setMarkdown } from '../../src/editor/markdown/bridge';
import type { EditorSurfaceServices } from '../../src/editor/services/editorServices';
import en from '../../src/frame/i18n/locales/en/editor';

export function surfaceServices(overrides: Partial<EditorSurfaceServices> = {}): EditorSurfaceServices {
  return { texts: en, errorText: (code) => (code === 'image_upload_failed' ? 'Could not sync' : undefined), ...overrides };
}

const mountedEditors = new Set<Editor>();

// A view left mounted keeps a DOM observer whose timer can fire after the test's
// document is gone, which fails the whole run.
afterEach(() => {
  for (const editor of mountedEditors) editor.destroy();
  mountedEditors.clear();
});

/** An editor on the production extension list with the writing surface mounted, destroyed after the test. */
export function surfaceEditor(markdown = '', services = surfaceServices()): Editor {
  const element = document.createElement('div');
  document.body.appendChild(element);
  const editor = new Editor({ element, extensions: createEditorExtensions('', services) });
  mountedEditors.add(editor);
  if (markdown) setMarkdown(editor, markdown);
  return editor;
}

/** Types text one character at a time, letting input rules see each one as the browser would. */
export function typeText(editor: Editor, text: string): void {
  for (const char of text) {
    const { view } = editor;
    const { from, to } = view.state.selection;
    const handled = view.someProp('handleTextInput', (handler) => handler(view, from, to, char, () => view.state.tr.insertText(char, from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText(char, from, to));
  }
}

export function pressKey(editor: Editor, key: string, modifiers: { shift?: boolean; mod?: boolean } = {}): boolean {
  const event = new KeyboardEvent('keydown', { key, shiftKey: modifiers.shift, ctrlKey: modifiers.mod, metaKey: false, bubbles: true });
  return Boolean(editor.view.someProp('handleKeyDown', (handler) => handler(editor.view, event)));
}

export function select(editor: Editor, from: number, to = from): void {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
}

/** Position just inside the first node of a type. */
export function startOf(editor: Editor, typeName: string): number {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found === -1 && node.type.name === typeName) found = pos + 1;
    return found === -1;
  });
  return found;
}
