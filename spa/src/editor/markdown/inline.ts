import type { Mark, Node as ProseMirrorNode } from '@tiptap/pm/model';
import { guardImageOpeners, isDelimiter, joinUnits, settle, splitEnd, type TextUnit, type Unit } from './delimiters';
import { escapeText, lineStartEscapeIndex, type EscapedText } from './escape';
import type { MarkMarkdown, MarkdownWriteContext, NodeMarkdown } from './types';

interface Item {
  node: ProseMirrorNode;
  /** Text after line-start trimming (text nodes only). */
  text: string | null;
  /** A character (code point index) that needs a backslash as the start of a line. */
  escapeAt: number;
}

export interface InlineSpecs {
  node(node: ProseMirrorNode): NodeMarkdown | undefined;
  mark(mark: Mark): MarkMarkdown | undefined;
  /** Fixed nesting order of marks that open together: lower opens first. */
  rank(mark: Mark): number;
}

export interface InlineOptions {
  lineStart: boolean;
  /** Hard breaks are written as spaces (table cells, headings). */
  singleLine: boolean;
}

const HARD_BREAK = 'hardBreak';
const SPACE = 0x20;

/** The line's text runs across adjacent text nodes; the escape lands in the node holding it. */
function markLineStartEscape(items: Item[], start: number, afterBreak: boolean): void {
  // Every line-start pattern lies within the first dozen characters.
  let lineText = '';
  for (let i = start; lineText.length < 16 && i < items.length && items[i].text !== null; i++) lineText += items[i].text;
  // The patterns are ASCII, so string indices and code point indices agree up to the match.
  let index = lineStartEscapeIndex(lineText, afterBreak);
  if (index < 0) return;
  for (let i = start; i < items.length && items[i].text !== null; i++) {
    const length = items[i].text!.length;
    if (index < length) {
      items[i].escapeAt = index;
      return;
    }
    index -= length;
  }
}

export class InlineWriter {
  private pairs = 0;

  constructor(
    private readonly specs: InlineSpecs,
    private readonly context: MarkdownWriteContext,
  ) {}

  write(block: ProseMirrorNode, options: InlineOptions, settled = false): string {
    const items = this.items(block, options);
    const units = this.range(items, 0, items.length, []);
    // When delimiters had to move, the text is written again from the marks it will be
    // read with, so that it nests as that document would be written.
    if (units.some(isDelimiter) && settle(units, SPACE, SPACE) && !settled) {
      return this.write(block.type.create(block.attrs, this.marksAsRead(units)), options, true);
    }
    guardImageOpeners(units);
    return joinUnits(units).replace(/[ \t]+$/, '');
  }

  private marksAsRead(units: readonly Unit[]): ProseMirrorNode[] {
    const open = new Map<number, Mark>();
    const withMarks = (node: ProseMirrorNode) => {
      let marks: readonly Mark[] = node.marks.filter((mark) => this.specs.mark(mark)?.kind !== 'delimiter');
      for (const mark of open.values()) marks = mark.addToSet(marks);
      return marks;
    };
    const nodes: ProseMirrorNode[] = [];
    for (const unit of units) {
      if (unit.kind === 'open') open.set(unit.pair, unit.mark);
      else if (unit.kind === 'close') open.delete(unit.pair);
      else if (unit.kind === 'text') nodes.push(unit.node.type.schema.text(unit.raws.join(''), withMarks(unit.node)));
      else if (unit.kind === 'atom') nodes.push(...unit.nodes.map((node) => node.mark(withMarks(node))));
    }
    return nodes;
  }

  private items(block: ProseMirrorNode, options: InlineOptions): Item[] {
    const nodes: ProseMirrorNode[] = [];
    block.forEach((node) => nodes.push(node));
    // Breaks with nothing but breaks (or blank text) after them would end the block with a
    // stray backslash, so they write nothing.
    const isCode = (node: ProseMirrorNode) => node.marks.some((mark) => this.specs.mark(mark)?.kind === 'code');
    let last = nodes.length - 1;
    while (last >= 0 && (nodes[last].type.name === HARD_BREAK || (nodes[last].isText && nodes[last].text!.trim() === '' && !isCode(nodes[last])))) {
      last--;
    }
    const items: Item[] = [];
    const lineStarts: { index: number; afterBreak: boolean }[] = [];
    let lineStart = options.lineStart;
    let afterBreak = false;
    for (let index = 0; index <= last; index++) {
      const node = nodes[index];
      if (options.singleLine && node.type.name === HARD_BREAK && !this.breakNeedsSpace(nodes, index)) continue;
      if (node.isText) {
        // A line feed in text (inserted, never typed) is read back as a space; written as
        // one, it could start a heading or a list on the next line.
        const flat = node.text!.includes('\n') || node.text!.includes('\r') ? node.text!.replace(/[\r\n]+/g, ' ') : node.text!;
        // Indentation at a line start would be dropped on reload, or read as code.
        const text = lineStart && !isCode(node) ? flat.replace(/^[ \t]+/, '') : flat;
        if (text === '') continue;
        if (lineStart) lineStarts.push({ index: items.length, afterBreak });
        items.push({ node, text, escapeAt: -1 });
      } else {
        items.push({ node, text: null, escapeAt: -1 });
      }
      const breaksLine = node.type.name === HARD_BREAK && !options.singleLine;
      lineStart = breaksLine;
      afterBreak = breaksLine;
    }
    for (const start of lineStarts) markLineStartEscape(items, start.index, start.afterBreak);
    return items;
  }

  /** On one line a break is a space, unless whitespace is already there: runs would collapse on reload. */
  private breakNeedsSpace(nodes: ProseMirrorNode[], index: number): boolean {
    const before = nodes[index - 1];
    const after = nodes[index + 1];
    if (!before || !after || after.type.name === HARD_BREAK) return false;
    if (before.isText && /[ \t]$/.test(before.text!)) return false;
    return !(after.isText && /^[ \t]/.test(after.text!));
  }

  private range(items: Item[], from: number, to: number, open: readonly Mark[]): Unit[] {
    const units: Unit[] = [];
    let i = from;
    while (i < to) {
      const item = items[i];
      const pending = item.node.marks.length === 0 ? item.node.marks : item.node.marks.filter((mark) => {
        const spec = this.specs.mark(mark);
        return spec !== undefined && spec.kind !== 'none' && !mark.isInSet(open);
      });
      const chosen = this.outermost(items, i, to, pending);
      if (!chosen) {
        units.push(this.itemUnit(items, i));
        i++;
        continue;
      }
      const { mark, end } = chosen;
      const spec = this.specs.mark(mark)!;
      if (spec.kind === 'code') {
        const run = items.slice(i, end);
        units.push({ kind: 'atom', text: spec.write(run.map((it) => it.node.text ?? '').join('')), nodes: run.map((it) => it.node) });
      } else if (spec.kind === 'delimiter') {
        const pair = this.pairs++;
        const rank = this.specs.rank(mark);
        units.push({ kind: 'open', text: spec.delimiter, pair, rank, mark });
        units.push(...this.range(items, i, end, [...open, mark]));
        units.push({ kind: 'close', text: spec.delimiter, pair, rank, mark });
      } else if (spec.kind === 'wrap') {
        const inner = this.range(items, i, end, [...open, mark]);
        // Link text is read on its own: it starts after "[" and its end counts as a space.
        if (inner.some(isDelimiter)) settle(inner, 0x5b, SPACE);
        const run = items.slice(i, end);
        units.push({
          kind: 'atom',
          nodes: run.map((it) => it.node),
          text: spec.wrap(mark, {
            markdown: joinUnits(inner),
            text: run.map((it) => it.node.text ?? '').join(''),
            plainText: run.every((it) => it.node.isText) && inner.every((unit) => unit.kind === 'text'),
          }),
        });
      }
      i = end;
    }
    return units;
  }

  /** The pending mark whose run lasts longest opens first, so that fewer marks reopen. */
  private outermost(items: Item[], from: number, to: number, pending: readonly Mark[]): { mark: Mark; end: number } | null {
    let best: { mark: Mark; end: number } | null = null;
    for (const mark of pending) {
      const code = this.specs.mark(mark)?.kind === 'code';
      let end = from;
      while (end < to && mark.isInSet(items[end].node.marks) && (!code || items[end].node.isText)) end++;
      if (end === from) continue;
      if (!best || end > best.end || (end === best.end && this.specs.rank(mark) < this.specs.rank(best.mark))) {
        best = { mark, end };
      }
    }
    return best;
  }

  private itemUnit(items: Item[], index: number): Unit {
    const item = items[index];
    if (item.text === null) {
      const spec = this.specs.node(item.node);
      return { kind: 'atom', text: spec?.inline?.(item.node, this.context) ?? '', nodes: [item.node] };
    }
    const text = item.text;
    let escaped: EscapedText;
    if (item.escapeAt >= 0) {
      // The escaped character is ASCII within an ASCII prefix, so the index is a string index.
      const before = escapeText(text.slice(0, item.escapeAt), true);
      const after = escapeText(text.slice(item.escapeAt + 1), true);
      escaped = {
        pieces: [...before.pieces, `\\${text[item.escapeAt]}`, ...after.pieces].filter((piece) => piece !== ''),
        raws: [...before.raws, text[item.escapeAt], ...after.raws].filter((raw) => raw !== ''),
      };
    } else {
      escaped = escapeText(text, true);
    }
    const unit: Unit = { kind: 'text', pieces: escaped.pieces, raws: escaped.raws, node: item.node };
    this.guardMathNeighbours(items, index, unit);
    return unit;
  }

  /**
   * Inline math is not read as math when its closing "$" is followed by a digit or its
   * opening "$" follows a backslash; those neighbours are written as character references.
   */
  private guardMathNeighbours(items: Item[], index: number, unit: TextUnit): void {
    const written = (item: Item | undefined) =>
      item && item.text === null ? (this.specs.node(item.node)?.inline?.(item.node, this.context) ?? '') : '';
    if (/^[0-9]/.test(unit.pieces[0]) && written(items[index - 1]).endsWith('$')) {
      splitEnd(unit, true);
      unit.pieces[0] = `&#${unit.pieces[0].charCodeAt(0)};`;
    }
    const last = unit.pieces.length - 1;
    if (unit.pieces[last] === '\\\\' && written(items[index + 1]).startsWith('$')) unit.pieces[last] = '&#92;';
  }
}
