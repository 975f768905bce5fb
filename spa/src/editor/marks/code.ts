import { Code as BaseCode } from '@tiptap/extension-code';

/**
 * Backticks one longer than the longest run inside. A space inside each delimiter keeps
 * inner backticks apart from them, and is written for code with a space at both ends too:
 * the reader strips one space from each side of such code.
 */
export function writeCodeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = '`'.repeat(longest + 1);
  const spacedEnds = text.startsWith(' ') && text.endsWith(' ') && text.trim() !== '';
  return text.includes('`') || spacedEnds ? `${fence} ${text} ${fence}` : `${fence}${text}${fence}`;
}

export const Code = BaseCode.extend({
  // Code combines with links and emphasis ("[`npm`](…)", "**`--flag`**"); it is written
  // innermost.
  excludes: 'code',
  toMarkdown: { kind: 'code', write: writeCodeSpan },
});
