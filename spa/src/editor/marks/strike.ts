import { Strike as BaseStrike } from '@tiptap/extension-strike';

export const Strike = BaseStrike.extend({
  toMarkdown: { kind: 'delimiter', delimiter: '~~' },
});
