import { fromString } from '@tiptap/core';
import { Fragment, type Mark, type Node as ProseMirrorNode, type NodeType, type Schema } from '@tiptap/pm/model';
import { Transform } from '@tiptap/pm/transform';
import type MarkdownIt from 'markdown-it';
import type Token from 'markdown-it/lib/token.mjs';
import { isAllowedImageSource, isAllowedLinkAddress } from '../addresses';
import { FRONT_MATTER_ENV } from './frontMatter';
import { TABLE_WIDTHS_ATTRIBUTE, TABLE_WIDTHS_RULE, isStoredColumnWidth } from './tableWidths';
import { CONTAINS_TASKS_ATTRIBUTE, TASK_CHECKED_ATTRIBUTE, TASK_ITEM_ATTRIBUTE } from './taskLists';

/**
 * Builds the editor's document straight from the parser's tokens. Each node is the one the
 * editor's HTML reading (pasted HTML is read that way) gives for the element the HTML
 * renderer would write: white space collapses as in HTML, an image is a block of its own,
 * and inline code keeps its spaces.
 */

// Runs of white space other than a lone space: only these change when white space collapses,
// so text with none is kept as it is instead of being copied.
const COLLAPSIBLE_RUN = /[\t\r\n\f][ \t\r\n\f]*| [ \t\r\n\f]+/g;
const LEADING_COLLAPSIBLE = /^[ \t\r\n\f]+/;
const HAS_VISIBLE = /[^ \t\r\n\f]/;

function isCollapsible(code: number): boolean {
  return code === 0x20 || code === 0x0a || code === 0x09 || code === 0x0d || code === 0x0c;
}

/** The length of the white space that ends `text`. */
function trailingCollapsibleLength(text: string): number {
  let end = text.length;
  while (end > 0 && isCollapsible(text.charCodeAt(end - 1))) end--;
  return text.length - end;
}

/** An attribute as the editor reads it from HTML attribute text: numbers and booleans become values. */
function attributeValue(value: string | null): unknown {
  return value === null ? null : fromString(value);
}

/** What came before a piece of inline content among its siblings. */
type Sibling = 'start' | 'text' | 'break' | 'image' | 'inline';

/** A link around an image and nothing else (white space aside): the image takes it along. */
interface ImageLink {
  /** Null when the address may not be kept. */
  href: string | null;
  title: string | null;
  /** Something other than white space was put inside after all. */
  broken?: boolean;
}

/** A run of text as one piece: adjacent text and soft breaks join, as in HTML. */
interface TextPiece {
  kind: 'text';
  value: string;
  marks: readonly Mark[];
  /** Inside an element (emphasis, a link, code, a kept space) rather than directly in its block. */
  nested: boolean;
  /** Right after a hard break. */
  afterBreak: boolean;
  /** Inline code and the space kept after it: white space as written. */
  preserve: boolean;
  code: boolean;
  /** Set on white space inside a link that only wraps an image; the image takes the link with it. */
  imageLink: ImageLink | null;
}

type InlinePiece =
  | TextPiece
  | { kind: 'leaf'; node: ProseMirrorNode; marks: readonly Mark[] }
  | { kind: 'image'; attrs: Record<string, unknown> | null; imageLink: ImageLink | null }
  /** An element with nothing inside (a link without text). */
  | { kind: 'empty'; nested: boolean };

interface OpenElement {
  marks: readonly Mark[];
  previous: Sibling;
  hasChild: boolean;
  imageLink: ImageLink | null;
}

/** A text block being filled, with HTML's white-space rules. */
class TextblockContent {
  readonly nodes: ProseMirrorNode[] = [];

  constructor(private readonly schema: Schema) {}

  get last(): ProseMirrorNode | undefined {
    return this.nodes[this.nodes.length - 1];
  }

  addText(piece: TextPiece, before: ProseMirrorNode | undefined): void {
    const value = textValue(piece, before);
    if (value) this.nodes.push(this.schema.text(value, piece.marks));
  }

  finish(): Fragment {
    const last = this.last;
    const trailing = last?.isText ? trailingCollapsibleLength(last.text!) : 0;
    if (last && trailing > 0) {
      if (trailing === last.text!.length) this.nodes.pop();
      else this.nodes[this.nodes.length - 1] = this.schema.text(last.text!.slice(0, -trailing), last.marks);
    }
    return Fragment.fromArray(this.nodes);
  }
}

function textValue(piece: TextPiece, before: ProseMirrorNode | undefined): string {
  if (piece.preserve) return piece.value.replace(/\r?\n|\r/g, ' ');
  let value = piece.value.replace(COLLAPSIBLE_RUN, ' ');
  if (value.startsWith(' ') && (!before || piece.afterBreak || (before.isText && trailingCollapsibleLength(before.text!) > 0))) {
    value = value.slice(1);
  }
  return value;
}

/** A node with its required content completed at the end, as the HTML reading completes it. */
function filled(type: NodeType, attrs: Record<string, unknown> | null, content: ProseMirrorNode[]): ProseMirrorNode {
  const fragment = Fragment.fromArray(content);
  const match = type.contentMatch.matchFragment(fragment);
  // Complete content, as almost all is, needs no search for what could end it.
  if (!match || match.validEnd) return type.create(attrs, fragment);
  const fill = match.fillBefore(Fragment.empty, true);
  return type.create(attrs, fill ? fragment.append(fill) : fragment);
}

/** Removes hard breaks that end a text block; they write nothing and are never read from a body. */
export function dropTrailingBreaks(doc: ProseMirrorNode): ProseMirrorNode {
  const ends: { from: number; to: number }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    const end = pos + node.nodeSize - 1;
    let from = end;
    for (let i = node.childCount - 1; i >= 0 && node.child(i).type.name === 'hardBreak'; i--) from -= node.child(i).nodeSize;
    if (from < end) ends.push({ from, to: end });
    return false;
  });
  if (ends.length === 0) return doc;
  const transform = new Transform(doc);
  for (const range of ends.reverse()) transform.delete(range.from, range.to);
  return transform.doc;
}

type BlockReader = (builder: DocumentBuild, flow: Flow, tokens: Token[], index: number) => number;
type InlineReader = (reader: InlineReading, token: Token, tokens: Token[], index: number) => void;

/** Block content of one container (the document, a quote, an item, a cell). */
class Flow {
  readonly content: ProseMirrorNode[] = [];
  /** A paragraph opened for inline content that stands in the container itself. */
  private implicit: TextblockContent | null = null;

  constructor(private readonly build: DocumentBuild) {}

  addBlock(node: ProseMirrorNode): void {
    this.closeImplicit();
    this.content.push(node);
  }

  finish(): ProseMirrorNode[] {
    this.closeImplicit();
    return this.content;
  }

  /** Inline content outside any paragraph: the items of tight lists, table cells, what follows an image in a heading. */
  addInline(pieces: readonly InlinePiece[]): void {
    for (const piece of pieces) {
      if (piece.kind === 'image') {
        const image = this.build.image(piece);
        if (image) this.addBlock(image);
      } else if (piece.kind === 'leaf') {
        this.openImplicit().nodes.push(piece.node.mark(piece.marks));
      } else if (piece.kind === 'text') {
        if (!this.implicit && !HAS_VISIBLE.test(piece.value)) continue;
        const before = this.implicit ? this.implicit.last : this.content[this.content.length - 1];
        const value = textValue(piece, before);
        if (value) this.openImplicit().nodes.push(this.build.schema.text(value, piece.marks));
      }
    }
  }

  /**
   * A paragraph as written. An image in it is a block: the paragraph splits around it, and a
   * part left with nothing but white space goes.
   */
  addParagraph(pieces: readonly InlinePiece[]): void {
    this.closeImplicit();
    if (!holdsImage(pieces)) {
      this.content.push(this.build.schema.nodes.paragraph.create(null, this.build.textblock(pieces).finish()));
      this.build.paragraphs++;
      return;
    }
    const parts: InlinePiece[][] = [[]];
    const images: (ProseMirrorNode | null)[] = [];
    for (const piece of pieces) {
      if (piece.kind === 'image') {
        images.push(this.build.image(piece));
        parts.push([]);
      } else if (!(piece.kind === 'text' && piece.imageLink && !piece.imageLink.broken)) {
        parts[parts.length - 1].push(piece);
      }
    }
    parts.forEach((part, index) => {
      if (index > 0 && images[index - 1]) this.content.push(images[index - 1]!);
      if (images.length > 0 && part.every(isBlankPiece)) return;
      this.content.push(this.build.schema.nodes.paragraph.create(null, this.build.textblock(part).finish()));
      this.build.paragraphs++;
    });
  }

  addHeading(level: number, pieces: readonly InlinePiece[]): void {
    this.closeImplicit();
    const content = new TextblockContent(this.build.schema);
    let index = 0;
    for (; index < pieces.length; index++) {
      const piece = pieces[index];
      if (piece.kind === 'image' && piece.attrs) break;
      addToTextblock(content, piece);
    }
    this.content.push(this.build.schema.nodes.heading.create({ level }, content.finish()));
    // The heading cannot hold an image; it ends there and the rest is a paragraph.
    if (index < pieces.length) this.addInline(pieces.slice(index));
  }

  private openImplicit(): TextblockContent {
    this.implicit ??= new TextblockContent(this.build.schema);
    return this.implicit;
  }

  private closeImplicit(): void {
    if (!this.implicit) return;
    const content = this.implicit.finish();
    this.implicit = null;
    this.content.push(this.build.schema.nodes.paragraph.create(null, content));
  }
}

/** Text in a link around an image alone is set apart only when the paragraph holds that image. */
function holdsImage(pieces: readonly InlinePiece[]): boolean {
  for (let i = 0; i < pieces.length; i++) if (pieces[i].kind === 'image') return true;
  return false;
}

function isBlankPiece(piece: InlinePiece): boolean {
  if (piece.kind === 'text') return !piece.nested && piece.value.trim() === '';
  return false;
}

function addToTextblock(content: TextblockContent, piece: InlinePiece): void {
  if (piece.kind === 'text') content.addText(piece, content.last);
  else if (piece.kind === 'leaf') content.nodes.push(piece.node.mark(piece.marks));
}

/** The inline tokens of one block as pieces, with the marks of the elements around them. */
class InlineReading {
  readonly pieces: InlinePiece[] = [];
  private readonly open: OpenElement[] = [{ marks: [], previous: 'start', hasChild: false, imageLink: null }];
  private text: TextPiece | null = null;

  constructor(readonly build: DocumentBuild) {}

  private get top(): OpenElement {
    return this.open[this.open.length - 1];
  }

  appendText(value: string): void {
    if (value === '') return;
    if (this.text) {
      this.text.value += value;
      return;
    }
    const top = this.top;
    // A line feed right after a break or an image is the parser's layout, not a space.
    const dropsLineFeed = (top.previous === 'break' || top.previous === 'image') && value.startsWith('\n');
    this.text = {
      kind: 'text',
      value: dropsLineFeed ? value.slice(1) : value,
      marks: top.marks,
      nested: this.open.length > 1,
      afterBreak: top.previous === 'break',
      preserve: false,
      code: false,
      imageLink: top.imageLink,
    };
    this.pieces.push(this.text);
    top.hasChild = true;
    top.previous = 'text';
  }

  /** A piece that is an element of its own: the text run before it ends. */
  private element(piece: InlinePiece, previous: Sibling): void {
    this.text = null;
    this.pieces.push(piece);
    this.top.hasChild = true;
    this.top.previous = previous;
  }

  leaf(node: ProseMirrorNode, previous: Sibling): void {
    this.element({ kind: 'leaf', node, marks: this.top.marks }, previous);
  }

  code(value: string): void {
    const marks = this.build.schema.marks.code.create().addToSet(this.top.marks);
    this.element({ kind: 'text', value, marks, nested: true, afterBreak: false, preserve: true, code: true, imageLink: null }, 'inline');
  }

  /** `attrs` is null for an image whose source may not enter a document. */
  image(attrs: Record<string, unknown> | null): void {
    this.element({ kind: 'image', attrs, imageLink: this.top.imageLink }, 'image');
  }

  openElement(mark: Mark | null, imageLink: ImageLink | null = null): void {
    this.text = null;
    this.top.hasChild = true;
    this.open.push({ marks: mark ? mark.addToSet(this.top.marks) : this.top.marks, previous: 'start', hasChild: false, imageLink });
  }

  closeElement(): void {
    this.text = null;
    const closed = this.open.pop()!;
    if (!closed.hasChild) this.pieces.push({ kind: 'empty', nested: this.open.length > 1 });
    this.top.previous = 'inline';
  }

}

/** The text an image's description gives, as the HTML renderer writes its alternative text. */
function imageAlt(tokens: readonly Token[] | null): string {
  let alt = '';
  for (const token of tokens ?? []) {
    if (token.type === 'text') alt += token.content;
    else if (token.type === 'image') alt += imageAlt(token.children);
    else if (token.type === 'softbreak' || token.type === 'hardbreak') alt += '\n';
  }
  return alt;
}

/** The link whose only content is an image and white space, or null. */
function imageOnlyLink(tokens: Token[], open: number): ImageLink | null {
  let images = 0;
  let index = open + 1;
  for (; index < tokens.length && tokens[index].type !== 'link_close'; index++) {
    const token = tokens[index];
    if (token.type === 'image') images++;
    else if (token.type === 'softbreak') continue;
    else if (token.type !== 'text' || token.content.trim() !== '') return null;
  }
  if (images !== 1) return null;
  const href = tokens[open].attrGet('href');
  if (href === null || !isAllowedLinkAddress(href)) return { href: null, title: null };
  return { href, title: tokens[open].attrGet('title') || null };
}

const markOpen = (name: string): InlineReader => (reader) => reader.openElement(reader.build.schema.marks[name].create());
const closeElement: InlineReader = (reader) => reader.closeElement();

/** Each inline token as the editor's node or mark for the element it stands for. */
const INLINE_READERS: Record<string, InlineReader> = {
  text: (reader, token) => reader.appendText(token.content),
  softbreak: (reader) => reader.appendText('\n'),
  hardbreak: (reader) => reader.leaf(reader.build.schema.nodes.hardBreak.create(), 'break'),
  code_inline: (reader, token) => reader.code(token.content),
  em_open: markOpen('italic'),
  em_close: closeElement,
  strong_open: markOpen('bold'),
  strong_close: closeElement,
  s_open: markOpen('strike'),
  s_close: closeElement,
  link_open: (reader, token, tokens, index) => {
    const href = token.attrGet('href');
    const mark = href && isAllowedLinkAddress(href) ? reader.build.schema.marks.link.create({ href, title: attributeValue(token.attrGet('title')) }) : null;
    reader.openElement(mark, imageOnlyLink(tokens, index));
  },
  link_close: closeElement,
  image: (reader, token) => {
    const source = token.attrGet('src') ?? '';
    reader.image(
      isAllowedImageSource(source)
        ? { src: source.trim(), alt: attributeValue(imageAlt(token.children)), title: attributeValue(token.attrGet('title')) }
        : null,
    );
  },
  inline_math: (reader, token) => reader.leaf(reader.build.schema.nodes.inlineMath.create({ latex: token.content }), 'inline'),
};

const SPACE_OR_TAB_END = /[ \t]$/;

/**
 * Inline code keeps the spaces it was written with. A space that ends it would swallow the
 * white space of the text after it, so that text keeps one space; code ending a block keeps
 * its space behind a break that is removed from the finished document.
 */
function keepCodeSpaces(pieces: InlinePiece[], build: DocumentBuild): void {
  for (let index = 0; index < pieces.length; index++) {
    const code = pieces[index];
    if (code.kind !== 'text' || !code.code || !SPACE_OR_TAB_END.test(code.value)) continue;
    let next = index + 1;
    while (next < pieces.length && !(pieces[next].kind === 'text' && (pieces[next] as TextPiece).value !== '')) next++;
    if (next === pieces.length) {
      // Math or a break after it keeps the code from ending its block.
      if (pieces.slice(index + 1).some((piece) => piece.kind === 'leaf')) continue;
      const marks = code.marks.filter((mark) => mark.type.name !== 'code');
      pieces.splice(index + 1, 0, { kind: 'leaf', node: build.schema.nodes.hardBreak.create(), marks });
      build.breaksAdded = true;
      continue;
    }
    const following = pieces[next] as TextPiece;
    if (!LEADING_COLLAPSIBLE.test(following.value)) continue;
    following.value = following.value.replace(LEADING_COLLAPSIBLE, '');
    following.afterBreak = false;
    // The kept space is an element: a link holding it no longer holds only its image.
    if (following.imageLink) following.imageLink.broken = true;
    pieces.splice(next, 0, { ...following, value: ' ', nested: true, preserve: true, code: false, imageLink: null });
  }
}

// Blocks whose HTML the renderer writes with a line feed before them when they follow a tight item's text.
const UNMARKED_BLOCKS = new Set(['code_block', 'fence', 'block_math', 'front_matter', 'html_block', TABLE_WIDTHS_RULE]);

const NO_MARKS: readonly Mark[] = [];

function readInlineBlock(build: DocumentBuild, tokens: Token[], index: number, trailingLineFeed = false): InlinePiece[] {
  const children = tokens[index].children ?? [];
  // Most blocks hold one run of plain text: it is the one piece, as the reading below would make it.
  if (children.length === 1 && children[0].type === 'text') {
    const value = trailingLineFeed ? `${children[0].content}\n` : children[0].content;
    if (value === '') return [];
    return [{ kind: 'text', value, marks: NO_MARKS, nested: false, afterBreak: false, preserve: false, code: false, imageLink: null }];
  }
  const reader = new InlineReading(build);
  for (let i = 0; i < children.length; i++) INLINE_READERS[children[i].type]?.(reader, children[i], children, i);
  if (trailingLineFeed) reader.appendText('\n');
  const pieces = reader.pieces;
  keepCodeSpaces(pieces, build);
  return pieces;
}

/** The closing token of the container opened at `index`. */
function skipPast(tokens: Token[], index: number, closeType: string): number {
  let i = index;
  while (i < tokens.length && tokens[i].type !== closeType) i++;
  return i + 1;
}

function readContainer(build: DocumentBuild, tokens: Token[], index: number, closeType: string): { content: ProseMirrorNode[]; next: number } {
  const flow = new Flow(build);
  let i = index;
  while (i < tokens.length && tokens[i].type !== closeType) i = build.readBlock(flow, tokens, i);
  return { content: flow.finish(), next: i + 1 };
}

function readList(build: DocumentBuild, flow: Flow, tokens: Token[], index: number): number {
  const { schema } = build;
  const open = tokens[index];
  const ordered = open.type === 'ordered_list_open';
  const closeType = ordered ? 'ordered_list_close' : 'bullet_list_close';
  const splitsTasks = open.attrGet(CONTAINS_TASKS_ATTRIBUTE) !== null;
  const start = open.attrGet('start');
  const items: { task: boolean; node: ProseMirrorNode; paragraphs: number }[] = [];
  let i = index + 1;
  while (i < tokens.length && tokens[i].type !== closeType) {
    const itemOpen = tokens[i];
    const task = splitsTasks && itemOpen.attrGet(TASK_ITEM_ATTRIBUTE) !== null;
    const before = build.paragraphs;
    const { content, next } = readContainer(build, tokens, i + 1, 'list_item_close');
    i = next;
    // An item's first line may be empty, its content starting with a block; items open with a paragraph.
    if (content.length > 0 && content[0].type !== schema.nodes.paragraph) content.unshift(schema.nodes.paragraph.create());
    const node = task
      ? filled(schema.nodes.taskItem, { checked: itemOpen.attrGet(TASK_CHECKED_ATTRIBUTE) === 'true' }, content)
      : filled(schema.nodes.listItem, null, content);
    items.push({ task, node, paragraphs: build.paragraphs - before });
  }
  // A list holding tasks becomes one list per run of task or ordinary items.
  const runs: (typeof items)[] = [];
  for (const item of items) {
    const run = runs[runs.length - 1];
    if (run && run[0].task === item.task) run.push(item);
    else runs.push([item]);
  }
  for (const run of runs) {
    const nodes = run.map((item) => item.node);
    // A list is tight when no paragraph stands anywhere inside it as written.
    const tight = run.every((item) => item.paragraphs === 0);
    if (run[0].task) flow.addBlock(schema.nodes.taskList.create(null, nodes));
    else if (ordered) flow.addBlock(schema.nodes.orderedList.create({ start: start === null ? 1 : Number.parseInt(start, 10), tight }, nodes));
    else flow.addBlock(schema.nodes.bulletList.create({ tight }, nodes));
  }
  return i + 1;
}

const TEXT_ALIGN = /^text-align:(left|right|center)$/;

function readTable(build: DocumentBuild, flow: Flow, tokens: Token[], index: number): number {
  const { schema } = build;
  const widths = tokens[index].attrGet(TABLE_WIDTHS_ATTRIBUTE)?.split(',').map(Number) ?? [];
  const rows: ProseMirrorNode[] = [];
  let cells: ProseMirrorNode[] = [];
  let i = index + 1;
  for (; i < tokens.length && tokens[i].type !== 'table_close'; i++) {
    const token = tokens[i];
    if (token.type === 'tr_open') cells = [];
    else if (token.type === 'tr_close') rows.push(schema.nodes.tableRow.create(null, cells));
    else if (token.type === 'th_open' || token.type === 'td_open') {
      const cellFlow = new Flow(build);
      if (tokens[i + 1]?.type === 'inline') cellFlow.addInline(readInlineBlock(build, tokens, i + 1));
      const column = cells.length;
      const attrs = {
        align: TEXT_ALIGN.exec(token.attrGet('style') ?? '')?.[1] ?? null,
        colwidth: isStoredColumnWidth(widths[column]) ? [widths[column]] : null,
      };
      cells.push(filled(token.type === 'th_open' ? schema.nodes.tableHeader : schema.nodes.tableCell, attrs, cellFlow.finish()));
      i = skipPast(tokens, i, token.type === 'th_open' ? 'th_close' : 'td_close') - 1;
    }
  }
  flow.addBlock(schema.nodes.table.create(null, rows));
  return i + 1;
}

function codeBlockNode(build: DocumentBuild, content: string, language: string | null): ProseMirrorNode {
  // The parser ends the code with a line feed that is not part of it.
  const code = content.endsWith('\n') ? content.slice(0, -1) : content;
  return build.schema.nodes.codeBlock.create(language ? { language } : null, code ? build.schema.text(code) : null);
}

/** Each block token as the editor's node for the element it stands for. */
const BLOCK_READERS: Record<string, BlockReader> = {
  paragraph_open: (build, flow, tokens, index) => {
    const open = tokens[index];
    if (open.hidden) {
      // A tight item's text: the parser writes a line feed after it when a block follows.
      const after = tokens[index + 3];
      const lineFeed = after !== undefined && after.block && after.nesting !== -1 && !UNMARKED_BLOCKS.has(after.type);
      flow.addInline(readInlineBlock(build, tokens, index + 1, lineFeed));
    } else {
      flow.addParagraph(readInlineBlock(build, tokens, index + 1));
    }
    return skipPast(tokens, index, 'paragraph_close');
  },
  heading_open: (build, flow, tokens, index) => {
    flow.addHeading(Number(tokens[index].tag.slice(1)), readInlineBlock(build, tokens, index + 1));
    return skipPast(tokens, index, 'heading_close');
  },
  blockquote_open: (build, flow, tokens, index) => {
    const { content, next } = readContainer(build, tokens, index + 1, 'blockquote_close');
    flow.addBlock(filled(build.schema.nodes.blockquote, null, content));
    return next;
  },
  bullet_list_open: readList,
  ordered_list_open: readList,
  table_open: readTable,
  code_block: (build, flow, tokens, index) => {
    flow.addBlock(codeBlockNode(build, tokens[index].content, null));
    return index + 1;
  },
  fence: (build, flow, tokens, index) => {
    const info = tokens[index].info ? build.md.utils.unescapeAll(tokens[index].info).trim() : '';
    flow.addBlock(codeBlockNode(build, tokens[index].content, info ? info.split(/\s+/)[0] : null));
    return index + 1;
  },
  hr: (build, flow, _tokens, index) => {
    flow.addBlock(build.schema.nodes.horizontalRule.create());
    return index + 1;
  },
  front_matter: (build, flow, tokens, index) => {
    flow.addBlock(build.schema.nodes.frontMatter.create({ source: tokens[index].content }));
    return index + 1;
  },
  block_math: (build, flow, tokens, index) => {
    flow.addBlock(build.schema.nodes.blockMath.create({ latex: tokens[index].content }));
    return index + 1;
  },
};

/** One reading of a body: the counters the nodes depend on. */
class DocumentBuild {
  /** Paragraphs written as such so far; a list with none inside is tight. */
  paragraphs = 0;
  /** A break was added after code ending a block, to be removed from the finished document. */
  breaksAdded = false;

  constructor(
    readonly schema: Schema,
    readonly md: MarkdownIt,
  ) {}

  readBlock(flow: Flow, tokens: Token[], index: number): number {
    const reader = BLOCK_READERS[tokens[index].type];
    return reader ? reader(this, flow, tokens, index) : index + 1;
  }

  /** An image block, with the link around it when that link holds nothing else. */
  image(piece: Extract<InlinePiece, { kind: 'image' }>): ProseMirrorNode | null {
    if (!piece.attrs) return null;
    const link = piece.imageLink && !piece.imageLink.broken ? piece.imageLink : null;
    return this.schema.nodes.image.create({ ...piece.attrs, linkHref: link?.href ?? null, linkTitle: link?.title ?? null });
  }

  textblock(pieces: readonly InlinePiece[]): TextblockContent {
    const content = new TextblockContent(this.schema);
    for (const piece of pieces) addToTextblock(content, piece);
    return content;
  }
}

/** Reads Markdown into the editor's document with the given parser. */
export class MarkdownDocumentBuilder {
  constructor(
    private readonly schema: Schema,
    private readonly md: MarkdownIt,
  ) {}

  /** A whole body; it may open with front matter. */
  parse(markdown: string): ProseMirrorNode {
    const { content, breaksAdded } = this.read(markdown, true);
    const doc = filled(this.schema.topNodeType, null, content);
    return breaksAdded ? dropTrailingBreaks(doc) : doc;
  }

  /** Text pasted into a body: its blocks, without front matter. */
  parseFragment(markdown: string): Fragment {
    const { content, breaksAdded } = this.read(markdown, false);
    if (!breaksAdded) return Fragment.fromArray(content);
    return dropTrailingBreaks(this.schema.topNodeType.create(null, content)).content;
  }

  private read(markdown: string, frontMatter: boolean): { content: ProseMirrorNode[]; breaksAdded: boolean } {
    const build = new DocumentBuild(this.schema, this.md);
    const tokens = this.md.parse(markdown, { [FRONT_MATTER_ENV]: frontMatter });
    const flow = new Flow(build);
    for (let i = 0; i < tokens.length; ) i = build.readBlock(flow, tokens, i);
    return { content: flow.finish(), breaksAdded: build.breaksAdded };
  }
}
