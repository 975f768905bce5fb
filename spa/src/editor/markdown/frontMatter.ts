import type MarkdownIt from 'markdown-it';
import type StateBlock from 'markdown-it/lib/rules_block/state_block.mjs';

/**
 * A metadata block that notes imported from other tools often start with: a "---" line,
 * key lines, and a closing "---" line. It is kept verbatim as a block of its own; read as
 * ordinary Markdown it would become a rule and a heading, and the first save would turn
 * its keys into heading text.
 */

export const FRONT_MATTER_FENCE = '---';

/** Parser environment flag: only a whole body (not a pasted fragment) may open with one. */
export const FRONT_MATTER_ENV = 'frontMatter';

const KEY_LINE = /^[A-Za-z_][\w.-]*[ \t]*:(?:[ \t].*)?$/;
const LIST_ITEM_LINE = /^[ \t]*-(?:[ \t].*)?$/;
const CONTINUATION_LINE = /^[ \t]+\S/;

/**
 * Whether the lines between the fences are metadata: each is a key line ("key: value"), a
 * list item or an indented continuation under a key, or blank, with at least one key.
 */
export function isFrontMatterBody(lines: readonly string[]): boolean {
  let keys = 0;
  for (const line of lines) {
    if (line.trim() === '') continue;
    if (KEY_LINE.test(line)) keys++;
    else if (keys === 0 || !(LIST_ITEM_LINE.test(line) || CONTINUATION_LINE.test(line))) return false;
  }
  return keys > 0;
}

function frontMatterRule(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  const env = state.env as Record<string, unknown> | undefined;
  // Tried at the start of every block: the line number rules out all but the first.
  if (startLine !== 0 || !env?.[FRONT_MATTER_ENV] || state.parentType !== 'root' || state.bMarks[0] !== 0) return false;
  const line = (n: number) => state.src.slice(state.bMarks[n], state.eMarks[n]);
  if (line(0) !== FRONT_MATTER_FENCE) return false;
  let close = 1;
  while (close < endLine && line(close) !== FRONT_MATTER_FENCE) close++;
  if (close >= endLine) return false;
  const inner = Array.from({ length: close - 1 }, (_, i) => line(i + 1));
  if (!isFrontMatterBody(inner)) return false;
  if (silent) return true;
  const token = state.push('front_matter', 'pre', 0);
  token.block = true;
  token.content = inner.join('\n');
  token.map = [0, close + 1];
  state.line = close + 1;
  return true;
}

/** Installs the front-matter block rule and its HTML output. */
export function frontMatter(md: MarkdownIt): void {
  md.block.ruler.before('table', 'front_matter', frontMatterRule);
  md.renderer.rules.front_matter = (tokens, index) =>
    `<pre data-type="front-matter">${md.utils.escapeHtml(tokens[index].content)}</pre>\n`;
}

/** The block as stored: the fences around the text exactly as it was read. */
export function writeFrontMatter(source: string): string {
  return `${FRONT_MATTER_FENCE}\n${source}\n${FRONT_MATTER_FENCE}`;
}
