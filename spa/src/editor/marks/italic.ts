import { Italic as BaseItalic } from '@tiptap/extension-italic';

export const Italic = BaseItalic.extend({
  toMarkdown: { kind: 'delimiter', delimiter: '*' },
});
