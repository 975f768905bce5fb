import MarkdownIt from 'markdown-it';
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
    for (const token of state.tokens) {
      for (const child of token.children ?? []) if (child.type === 'image' && child.children) join(child.children);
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

function plainInlineShortcut(md: MarkdownIt): void {
  md.core.ruler.at('inline', (state) => {
    for (const token of state.tokens) if (token.type === 'inline') parseInlineContent(state, token);
  });
}

/** The parser of the stored dialect, with the dialect's own rules installed. */
export function createDocumentMarkdownIt(): MarkdownIt {
  const md = new MarkdownIt('default', { html: false, linkify: true, breaks: false, typographer: false });
  limitBareLinks(md);
  plainInlineShortcut(md);
  keepEscapesInImageAlts(md);
  taskLists(md);
  frontMatter(md);
  tableWidths(md);
  markdownMath(md);
  return md;
}
