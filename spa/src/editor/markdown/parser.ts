import MarkdownIt from 'markdown-it';
import StateBlock from 'markdown-it/lib/rules_block/state_block.mjs';
import normalize from 'markdown-it/lib/rules_core/normalize.mjs';
import type StateCore from 'markdown-it/lib/rules_core/state_core.mjs';
import type Token from 'markdown-it/lib/token.mjs';
import { frontMatter } from './frontMatter';
import { markdownMath } from './markdownMath';
import { tableWidths } from './tableWidths';
import { taskLists } from './taskLists';

// A bare link that is kept holds a scheme's colon, an e-mail address's "@" or the "www." prefix.
const MAY_HOLD_KEPT_LINK = /[:@]|www\./i;

/** Bare links are recognised only with a scheme, with the "www." prefix, or as e-mail addresses. */
function limitBareLinks(md: MarkdownIt): void {
  const linkify = md.linkify;
  // Text that cannot hold a kept link skips the linkifier's costly patterns: its other matches would be dropped anyway.
  const pretest = linkify.pretest.bind(linkify);
  const test = linkify.test.bind(linkify);
  linkify.pretest = (text: string) => MAY_HOLD_KEPT_LINK.test(text) && pretest(text);
  linkify.test = (text: string) => MAY_HOLD_KEPT_LINK.test(text) && test(text);
  const match = linkify.match.bind(linkify);
  linkify.match = (text: string) => {
    const links = match(text);
    if (!links) return links;
    const kept = links.filter((link) => link.schema === 'mailto:' || (link.schema === '' ? /^www\./i.test(link.raw) : link.schema !== '//'));
    return kept;
  };
}

// A web address that the parser's normalising leaves as it is: an http(s) scheme, a host of
// plain labels and a path, query and fragment of characters that are never escaped.
const PLAIN_WEB_ADDRESS = /^https?:\/\/[A-Za-z0-9-]{1,63}(?:\.[A-Za-z0-9-]{1,63})*(?:[/?#][A-Za-z0-9\-._~/?#=&]*)?$/;
// Longer hosts are dropped by the parser's address reading.
const PLAIN_WEB_ADDRESS_MAX_LENGTH = 255;

/** Link addresses that normalising would not change skip the URL parsing, host encoding and escaping. */
function keepPlainWebAddresses(md: MarkdownIt): void {
  const normalizeLink = md.normalizeLink;
  md.normalizeLink = (url: string) =>
    url.length <= PLAIN_WEB_ADDRESS_MAX_LENGTH && PLAIN_WEB_ADDRESS.test(url) ? url : normalizeLink(url);
}

/**
 * The parser joins escaped characters into text everywhere but inside image descriptions,
 * and its alt-text rendering skips them there: "![a \\[b\\]](c)" would lose its brackets.
 */
function keepEscapesInImageAlts(md: MarkdownIt): void {
  const join = (tokens: Token[]) => {
    for (const token of tokens) {
      if (token.type === 'text_special') token.type = 'text';
      if (token.children) join(token.children);
    }
  };
  md.core.ruler.after('text_join', 'image_alt_escapes', (state) => {
    // Every image opens with "![" in the source.
    if (!state.src.includes('![')) return;
    const tokens = state.tokens;
    for (let i = 0; i < tokens.length; i++) {
      const children = tokens[i].children;
      if (!children) continue;
      for (let j = 0; j < children.length; j++) if (children[j].type === 'image' && children[j].children) join(children[j].children!);
    }
  });
}

// The characters at which an inline rule may start (the parser's own text rule stops at these).
const INLINE_MARKUP = /[\n!#$%&*+\-:<=>@[\\\]^_`{}~]/;

/**
 * Reads the inline content of a block token into its children. Text without any character
 * that could start inline markup becomes one text token, as the inline parser would make
 * it, without running the parser.
 */
export function parseInlineContent(state: StateCore, block: Token): void {
  const children = (block.children ??= []);
  if (INLINE_MARKUP.test(block.content)) {
    state.md.inline.parse(block.content, state.md, state.env, children);
  } else if (block.content !== '') {
    const text = new state.Token('text', '', 0);
    text.content = block.content;
    children.push(text);
  }
}

// What the parser's normalising changes: carriage returns and NUL characters.
const NEEDS_NORMALISING = /[\r\0]/;

/**
 * The parser's normalising writes out a copy of every body it reads, changed or not. The
 * text of the read document is slices of the source the parser read, so that copy would
 * stay in memory beside the stored body for as long as the document is open: a body with
 * nothing to normalise is read as it is.
 */
function normaliseOnlyWhenNeeded(md: MarkdownIt): void {
  md.core.ruler.at('normalize', (state) => {
    if (NEEDS_NORMALISING.test(state.src)) normalize(state);
  });
}

function plainInlineShortcut(md: MarkdownIt): void {
  md.core.ruler.at('inline', (state) => {
    for (const token of state.tokens) if (token.type === 'inline') parseInlineContent(state, token);
  });
}

const TAB = 0x09;
const SPACE = 0x20;

/**
 * The block parser's state with a cheaper reading of a block's lines. The lines of a block
 * that is not indented and not inside a quote stand one after another in the source, so
 * they are one slice of it; other blocks build their text line by line, without the array
 * that the parser's own reading joins (costly in engines that run it cold).
 */
class DocumentStateBlock extends StateBlock {
  getLines(begin: number, end: number, indent: number, keepLastLF: boolean): string {
    if (begin >= end) return '';
    const { bMarks, eMarks, src } = this;
    const lastEnd = keepLastLF ? eMarks[end - 1] + 1 : eMarks[end - 1];
    if (indent === 0) {
      let line = begin + 1;
      while (line < end && bMarks[line] === eMarks[line - 1] + 1) line++;
      if (line === end) return src.slice(bMarks[begin], lastEnd);
    }
    let text = '';
    for (let line = begin; line < end; line++) {
      const lineStart = bMarks[line];
      const last = line + 1 < end ? eMarks[line] + 1 : lastEnd;
      let first = lineStart;
      let lineIndent = 0;
      while (first < last && lineIndent < indent) {
        const code = src.charCodeAt(first);
        if (code === TAB) lineIndent += 4 - ((lineIndent + this.bsCount[line]) % 4);
        else if (code === SPACE || first - lineStart < this.tShift[line]) lineIndent++;
        else break;
        first++;
      }
      // A tab only partly taken by the indent leaves the rest of its width as spaces.
      if (lineIndent > indent) text += ' '.repeat(lineIndent - indent);
      text += src.slice(first, last);
    }
    return text;
  }
}

/** The parser of the stored dialect, with the dialect's own rules installed. */
export function createDocumentMarkdownIt(): MarkdownIt {
  const md = new MarkdownIt('default', { html: false, linkify: true, breaks: false, typographer: false });
  md.block.State = DocumentStateBlock;
  normaliseOnlyWhenNeeded(md);
  limitBareLinks(md);
  keepPlainWebAddresses(md);
  plainInlineShortcut(md);
  keepEscapesInImageAlts(md);
  taskLists(md);
  frontMatter(md);
  tableWidths(md);
  markdownMath(md);
  return md;
}
