import { HorizontalRule as BaseHorizontalRule } from '@tiptap/extension-horizontal-rule';

export const HorizontalRule = BaseHorizontalRule.extend({
  toMarkdown: {
    block: () => '---',
  },
});
