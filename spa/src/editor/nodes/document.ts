import { Document as BaseDocument } from '@tiptap/extension-document';

export const Document = BaseDocument.extend({
  toMarkdown: {
    block: (node, context) => context.blocks(node),
  },
});
