import { Code as BaseCode } from '@tiptap/extension-code';

/**
 * Backticks one longer than the longest run inside. The reader strips one space from each
 * end when both ends are spaces, so such text, and text holding backticks, is padded.
 */
export function writeCodeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = '`'.repeat(longest + 1);
  const padded = text.includes('`') || (/^ .*[^ ].* $/s.test(text));
  return padded ? `${fence} ${text} ${fence}` : `${fence}${text}${fence}`;
}

export const Code = BaseCode.extend({
  toMarkdown: { kind: 'code', write: writeCodeSpan },
});
