import { Document as BaseDocument } from '@tiptap/extension-document';

export const Document = BaseDocument.extend({
  // Front matter can only open a body.
  content: 'frontMatter? block+',
  toMarkdown: {
    block: (node, context) => context.blocks(node),
  },
});
