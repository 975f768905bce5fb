import { HardBreak as BaseHardBreak } from '@tiptap/extension-hard-break';

// The inline writer drops breaks that only precede other breaks at the end of a block,
// and writes the line-start escapes after every break it keeps.
export const HardBreak = BaseHardBreak.extend({
  toMarkdown: {
    inline: (_node, context) => (context.singleLine ? ' ' : '\\\n'),
  },
});
