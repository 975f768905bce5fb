import { DOMParser as ProseMirrorDOMParser, Slice, type Node as ProseMirrorNode, type Schema } from '@tiptap/pm/model';
import MarkdownIt from 'markdown-it';
import type Token from 'markdown-it/lib/token.mjs';
import { dropTrailingBreaks, runLoadPasses } from './domPasses';
import { FRONT_MATTER_ENV, frontMatter } from './frontMatter';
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

/** Markdown text to the editor's document, through HTML and the load passes. */
export class DocumentMarkdownParser {
  private readonly md = createDocumentMarkdownIt();
  private readonly domParser: ProseMirrorDOMParser;

  constructor(schema: Schema) {
    this.domParser = ProseMirrorDOMParser.fromSchema(schema);
  }

  /** HTML of a whole body; `fragment` reads text pasted into a body, which has no front matter. */
  toHtml(markdown: string, { fragment = false }: { fragment?: boolean } = {}): string {
    return this.md.render(markdown, { [FRONT_MATTER_ENV]: !fragment });
  }

  /** The HTML as an inert fragment: nothing in it loads or runs. */
  toDom(markdown: string, ownerDocument: Document = globalThis.document, options: { fragment?: boolean } = {}): DocumentFragment {
    return this.prepare(markdown, ownerDocument, options).dom;
  }

  parse(markdown: string, ownerDocument?: Document): ProseMirrorNode {
    const { dom, breaksAdded } = this.prepare(markdown, ownerDocument);
    const doc = this.domParser.parse(dom);
    return breaksAdded ? dropTrailingBreaks(doc) : doc;
  }

  parseSlice(markdown: string, ownerDocument?: Document): Slice {
    const { dom, breaksAdded } = this.prepare(markdown, ownerDocument, { fragment: true });
    const slice = this.domParser.parseSlice(dom);
    if (!breaksAdded) return slice;
    const doc = dropTrailingBreaks(this.domParser.schema.topNodeType.create(null, slice.content));
    return new Slice(doc.content, slice.openStart, slice.openEnd);
  }

  private prepare(markdown: string, ownerDocument: Document = globalThis.document, options: { fragment?: boolean } = {}) {
    const template = ownerDocument.createElement('template');
    template.innerHTML = this.toHtml(markdown, options);
    const { breaksAdded } = runLoadPasses(template.content);
    return { dom: template.content, breaksAdded };
  }
}
