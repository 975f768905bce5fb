import { Blockquote as BaseBlockquote } from '@tiptap/extension-blockquote';

export function prefixQuoteLines(markdown: string): string {
  return markdown
    .split('\n')
    .map((line) => (line === '' ? '>' : `> ${line}`))
    .join('\n');
}

export const Blockquote = BaseBlockquote.extend({
  toMarkdown: {
    block: (node, context) => {
      const inner = context.blocks(node);
      return inner === '' ? '>' : prefixQuoteLines(inner);
    },
  },
});
