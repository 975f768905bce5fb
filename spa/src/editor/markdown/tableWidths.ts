import type MarkdownIt from 'markdown-it';
import type StateBlock from 'markdown-it/lib/rules_block/state_block.mjs';
import type StateCore from 'markdown-it/lib/rules_core/state_core.mjs';
import type Token from 'markdown-it/lib/token.mjs';
import { oncePerParser } from './parserGuard';

export const TABLE_WIDTHS_RULE = 'vantrel-table-widths';
/** Carries a widths list from the parser to the next table, whose cells take it when the document is built. */
export const TABLE_WIDTHS_ATTRIBUTE = `data-${TABLE_WIDTHS_RULE}`;

const MIN_WIDTH = 40;
export const MAX_WIDTH = 2000;
const WIDTHS_LINE = new RegExp(`^<!--\\s*${TABLE_WIDTHS_RULE}:\\s*([0-9, ]+?)\\s*-->$`);

export function isStoredColumnWidth(width: unknown): width is number {
  return typeof width === 'number' && Number.isFinite(width) && width >= MIN_WIDTH && width <= MAX_WIDTH;
}

/** The widths of a comment line, 0 for invalid items; null when the line is no widths line. */
export function parseTableWidthsLine(line: string): number[] | null {
  const match = WIDTHS_LINE.exec(line.trim());
  if (!match) return null;
  const widths = match[1].split(',').map((item) => {
    const text = item.trim();
    const width = /^[0-9]+$/.test(text) ? Number.parseInt(text, 10) : 0;
    return isStoredColumnWidth(width) ? width : 0;
  });
  return widths.some((width) => width > 0) ? widths : null;
}

const LESS_THAN = 0x3c;

/** Where in a body's token stream its widths lines stand, so that only they are visited afterwards. */
const widthsTokenIndexes = new WeakMap<Token[], number[]>();

function widthsBlock(state: StateBlock, startLine: number, _endLine: number, silent: boolean): boolean {
  if (state.sCount[startLine] - state.blkIndent >= 4) return false;
  const start = state.bMarks[startLine] + state.tShift[startLine];
  // The rule is tried at the start of every block: a line that cannot open the comment is
  // passed over without copying it (white space, which the reading trims, may still lead).
  const first = state.src.charCodeAt(start);
  if (first !== LESS_THAN && first > 0x20 && first < 0x80) return false;
  const line = state.src.slice(start, state.eMarks[startLine]);
  const widths = parseTableWidthsLine(line);
  if (!widths) return false;
  if (silent) return true;
  const token = state.push(TABLE_WIDTHS_RULE, '', 0);
  token.meta = { widths };
  token.map = [startLine, startLine + 1];
  const indexes = widthsTokenIndexes.get(state.tokens);
  if (indexes) indexes.push(state.tokens.length - 1);
  else widthsTokenIndexes.set(state.tokens, [state.tokens.length - 1]);
  state.line = startLine + 1;
  return true;
}

// Blank lines leave no token, so the list reaches a table only when nothing else lies between.
function attachWidths(state: StateCore): void {
  const tokens = state.tokens;
  const indexes = widthsTokenIndexes.get(tokens);
  if (!indexes) return;
  widthsTokenIndexes.delete(tokens);
  for (const i of indexes) {
    const next = tokens[i + 1];
    if (next?.type === 'table_open') next.attrSet(TABLE_WIDTHS_ATTRIBUTE, (tokens[i].meta.widths as number[]).join(','));
  }
}

/** Reads the column-widths comment line; placed before tables, it cannot interrupt a paragraph. */
export const tableWidths = oncePerParser((md: MarkdownIt) => {
  md.block.ruler.before('table', TABLE_WIDTHS_RULE, widthsBlock);
  md.core.ruler.after('block', TABLE_WIDTHS_RULE, attachWidths);
  md.renderer.rules[TABLE_WIDTHS_RULE] = () => '';
});
