import { Paragraph as BaseParagraph } from '@tiptap/extension-paragraph';

export const Paragraph = BaseParagraph.extend({
  toMarkdown: {
    block: (node, context) => context.inline(node, { lineStart: true }),
  },
});
