import { Code as BaseCode } from '@tiptap/extension-code';

/** Backticks one longer than the longest run inside; padded so that inner backticks stay apart. */
export function writeCodeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = '`'.repeat(longest + 1);
  return text.includes('`') ? `${fence} ${text} ${fence}` : `${fence}${text}${fence}`;
}

export const Code = BaseCode.extend({
  toMarkdown: { kind: 'code', write: writeCodeSpan },
});
