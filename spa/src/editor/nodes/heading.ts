import { Heading as BaseHeading } from '@tiptap/extension-heading';

// A hard break cannot be written inside an ATX heading line, so it is written as a space.

// A heading whose text ends in a run of "#" after a space would lose that run as an
// ATX closing sequence on reload; escaping its last "#" keeps the text.
function protectClosingHashes(markdown: string): string {
  return /(^|[ \t])#+$/.test(markdown) ? `${markdown.slice(0, -1)}\\#` : markdown;
}

export const Heading = BaseHeading.extend({
  toMarkdown: {
    block: (node, context) => {
      const level = Math.min(6, Math.max(1, Number(node.attrs.level) || 1));
      // A break written as a space at the start would be dropped on reload.
      const text = protectClosingHashes(context.inline(node, { singleLine: true }).replace(/^[ \t]+/, ''));
      return text === '' ? '#'.repeat(level) : `${'#'.repeat(level)} ${text}`;
    },
  },
});
