import { Underline as BaseUnderline } from '@tiptap/extension-underline';

// Markdown has no underline: the text is written without the mark.
export const Underline = BaseUnderline.extend({
  toMarkdown: { kind: 'none' },
});
