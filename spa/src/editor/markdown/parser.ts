import MarkdownIt from 'markdown-it';
import type Token from 'markdown-it/lib/token.mjs';
import { frontMatter } from './frontMatter';
import { markdownMath } from './markdownMath';
import { tableWidths } from './tableWidths';
import { taskLists } from './taskLists';

/** Bare links are recognised only with a scheme, with the "www." prefix, or as e-mail addresses. */
function limitBareLinks(md: MarkdownIt): void {
  const linkify = md.linkify;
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

/** The parser of the stored dialect, with the dialect's own rules installed. */
export function createDocumentMarkdownIt(): MarkdownIt {
  const md = new MarkdownIt('default', { html: false, linkify: true, breaks: false, typographer: false });
  limitBareLinks(md);
  keepEscapesInImageAlts(md);
  taskLists(md);
  frontMatter(md);
  tableWidths(md);
  markdownMath(md);
  return md;
}
