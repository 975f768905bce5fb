import type { Editor } from '@tiptap/core';

/** The address the link prompt starts with. */
export function currentLinkAddress(editor: Editor): string {
  const href = editor.getAttributes('link').href;
  return typeof href === 'string' && href ? href : 'https://';
}

/**
 * Applies the prompt's answer to the whole linked run around the selection:
 * cancelling does nothing, a blank answer removes the link.
 */
export function applyLinkAnswer(editor: Editor, answer: string | null): boolean {
  if (answer === null) return false;
  const href = answer.trim();
  const chain = editor.chain().focus().extendMarkRange('link');
  return href ? chain.setLink({ href }).run() : chain.unsetLink().run();
}
