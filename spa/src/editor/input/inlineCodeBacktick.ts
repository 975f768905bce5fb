import { Extension } from '@tiptap/core';

/** A backtick typed over selected text marks it as inline code instead of replacing it. */
export const InlineCodeBacktick = Extension.create({
  name: 'inlineCodeBacktick',
  addKeyboardShortcuts() {
    return {
      '`': ({ editor }) => !editor.state.selection.empty && !editor.isActive('codeBlock') && editor.commands.toggleMark('code'),
    };
  },
});
