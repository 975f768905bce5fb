import type MarkdownIt from 'markdown-it';
import type StateBlock from 'markdown-it/lib/rules_block/state_block.mjs';
import type StateInline from 'markdown-it/lib/rules_inline/state_inline.mjs';
import { oncePerParser } from './parserGuard';

const DOLLAR = 0x24;
const BACKSLASH = 0x5c;

/** The content of inline math starting at `start`, or null when the text there is no math. */
export function scanInlineMath(src: string, start: number, end: number = src.length): { latex: string; end: number } | null {
  if (src.charCodeAt(start) !== DOLLAR || src.charCodeAt(start + 1) === DOLLAR) return null;
  if (start > 0 && src.charCodeAt(start - 1) === BACKSLASH) return null;
  let pos = start + 1;
  while (pos < end) {
    const code = src.charCodeAt(pos);
    if (code === BACKSLASH) pos += 2;
    else if (code === 0x0a) return null;
    else if (code === DOLLAR) break;
    else pos++;
  }
  if (pos >= end) return null;
  const latex = src.slice(start + 1, pos);
  if (latex.trim() === '' || /^\s|\s$/.test(latex)) return null;
  if (/[0-9]/.test(src.charAt(pos + 1))) return null;
  return { latex, end: pos + 1 };
}

function inlineMath(state: StateInline, silent: boolean): boolean {
  const found = scanInlineMath(state.src, state.pos, state.posMax);
  if (!found) return false;
  if (!silent) {
    const token = state.push('inline_math', '', 0);
    token.content = found.latex;
  }
  state.pos = found.end;
  return true;
}

function lineText(state: StateBlock, line: number): string {
  return state.src.slice(state.bMarks[line] + state.tShift[line], state.eMarks[line]);
}

function blockMath(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (state.sCount[startLine] - state.blkIndent >= 4) return false;
  // Tried at every line of a paragraph too: a line not opening with "$$" is passed over without copying it.
  const start = state.bMarks[startLine] + state.tShift[startLine];
  if (state.src.charCodeAt(start) !== DOLLAR || state.src.charCodeAt(start + 1) !== DOLLAR || start + 1 >= state.eMarks[startLine]) return false;
  const first = lineText(state, startLine);
  const rest = first.slice(2).replace(/\s+$/, '');
  let latex: string;
  let nextLine: number;
  if (rest.endsWith('$$')) {
    latex = rest.slice(0, -2).trim();
    nextLine = startLine + 1;
  } else {
    let closing = -1;
    for (let line = startLine + 1; line < endLine; line++) {
      const text = lineText(state, line);
      // A less indented line ends the enclosing block (a list item, for example).
      if (text.trim() !== '' && state.sCount[line] < state.blkIndent) break;
      if (text.trim() === '$$') {
        closing = line;
        break;
      }
    }
    if (closing < 0) return false;
    const body = state.getLines(startLine + 1, closing, state.blkIndent, false);
    latex = (rest.trim() === '' ? body : `${rest}\n${body}`).trim();
    nextLine = closing + 1;
  }
  if (latex === '') return false;
  if (silent) return true;
  const token = state.push('block_math', '', 0);
  token.content = latex;
  token.block = true;
  token.map = [startLine, nextLine];
  state.line = nextLine;
  return true;
}

/** TeX between "$" (inline) and "$$" (block); used by the editor and by preview renderers. */
export const markdownMath = oncePerParser((md: MarkdownIt) => {
  md.inline.ruler.before('escape', 'inline_math', inlineMath);
  md.block.ruler.before('fence', 'block_math', blockMath, { alt: ['paragraph', 'reference', 'blockquote', 'list'] });
  const escape = md.utils.escapeHtml;
  md.renderer.rules.inline_math = (tokens, index) =>
    `<span data-type="inline-math" data-latex="${escape(tokens[index].content)}"></span>`;
  md.renderer.rules.block_math = (tokens, index) =>
    `<div data-type="block-math" data-latex="${escape(tokens[index].content)}"></div>\n`;
});
