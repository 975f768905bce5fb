import { Bold as BaseBold } from '@tiptap/extension-bold';

export const Bold = BaseBold.extend({
  toMarkdown: { kind: 'delimiter', delimiter: '**' },
});
