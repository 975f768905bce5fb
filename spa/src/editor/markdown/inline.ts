import type { Mark, Node as ProseMirrorNode } from '@tiptap/pm/model';
import MarkdownIt from 'markdown-it';
import { escapeText, isEscapedPiece, lineStartEscapeIndex, resolvePending, visible, type EscapedText } from './escape';
import type { MarkMarkdown, MarkdownWriteContext, NodeMarkdown } from './types';

/** One written piece of inline Markdown; emphasis delimiters move across text and atoms. */
type Unit =
  | { kind: 'text'; pieces: string[]; raws: string[]; node: ProseMirrorNode }
  | { kind: 'atom'; text: string; nodes: ProseMirrorNode[] }
  | { kind: 'open' | 'close'; text: string; pair: number; rank: number; mark: Mark };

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
const mdUtils = new MarkdownIt().utils;

function codePointAt(text: string, index: number): number {
  return text.codePointAt(index) ?? 0x20;
}

function isWhitespace(code: number): boolean {
  return mdUtils.isWhiteSpace(code);
}

function isPunctuation(code: number): boolean {
  return mdUtils.isMdAsciiPunct(code) || mdUtils.isPunctChar(String.fromCodePoint(code));
}

function unitText(unit: Unit): string {
  return unit.kind === 'text' ? unit.pieces.map(visible).join('') : unit.text;
}

function firstCodePoint(text: string): string {
  return String.fromCodePoint(text.codePointAt(0) ?? 0x20);
}

function lastCodePoint(text: string): string {
  return Array.from(text.slice(-2)).pop() ?? ' ';
}

/** Makes the first (or last) piece of a text unit a single character. */
function splitEnd(unit: Extract<Unit, { kind: 'text' }>, fromStart: boolean): void {
  const index = fromStart ? 0 : unit.pieces.length - 1;
  const piece = unit.pieces[index];
  if (isEscapedPiece(piece)) return;
  const char = fromStart ? firstCodePoint(piece) : lastCodePoint(piece);
  if (char.length === piece.length) return;
  const rest = fromStart ? piece.slice(char.length) : piece.slice(0, -char.length);
  const parts = fromStart ? [char, rest] : [rest, char];
  unit.pieces.splice(index, 1, ...parts);
  unit.raws.splice(index, 1, ...parts);
}

function firstCode(unit: Unit): number {
  const text = unit.kind === 'text' ? visible(unit.pieces[0]) : unit.text;
  return codePointAt(text, 0);
}

function lastCode(unit: Unit): number {
  const text = unit.kind === 'text' ? visible(unit.pieces[unit.pieces.length - 1]) : unit.text;
  return codePointAt(lastCodePoint(text), 0);
}

function isDelimiter(unit: Unit | undefined): unit is Extract<Unit, { kind: 'open' | 'close' }> {
  return unit !== undefined && (unit.kind === 'open' || unit.kind === 'close');
}

/**
 * CommonMark flanking of the delimiter run that contains `index`: delimiters of the same
 * character written next to each other form one run.
 */
function flanking(units: Unit[], index: number, before: number, after: number): { open: boolean; close: boolean } {
  const char = unitText(units[index])[0];
  let start = index;
  while (isDelimiter(units[start - 1]) && unitText(units[start - 1])[0] === char) start--;
  let end = index;
  while (isDelimiter(units[end + 1]) && unitText(units[end + 1])[0] === char) end++;
  const last = start > 0 ? lastCode(units[start - 1]) : before;
  const next = end < units.length - 1 ? firstCode(units[end + 1]) : after;
  const lastSpace = isWhitespace(last);
  const nextSpace = isWhitespace(next);
  const lastPunct = isPunctuation(last);
  const nextPunct = isPunctuation(next);
  const left = !nextSpace && (!nextPunct || lastSpace || lastPunct);
  const right = !lastSpace && (!lastPunct || nextSpace || nextPunct);
  // "_" does not open or close inside a word.
  if (char === '_') return { open: left && (!right || lastPunct), close: right && (!left || nextPunct) };
  return { open: left, close: right };
}

/** Splits one character off a text unit on the given side, for a delimiter to step over. */
function takeCharacter(units: Unit[], index: number, fromStart: boolean): Unit {
  const unit = units[index];
  if (unit.kind === 'text') splitEnd(unit, fromStart);
  if (unit.kind !== 'text' || unit.pieces.length === 1) {
    units.splice(index, 1);
    return unit;
  }
  const piece = fromStart ? unit.pieces.shift()! : unit.pieces.pop()!;
  const raw = fromStart ? unit.raws.shift()! : unit.raws.pop()!;
  return { kind: 'text', pieces: [piece], raws: [raw], node: unit.node };
}

function removeEmptyPairs(units: Unit[]): boolean {
  let removed = false;
  for (let i = 0; i < units.length - 1; i++) {
    const open = units[i];
    const close = units[i + 1];
    if (open.kind === 'open' && close.kind === 'close' && open.pair === close.pair) {
      units.splice(i, 2);
      i = Math.max(-1, i - 2);
      removed = true;
    }
  }
  return removed;
}

/**
 * Moves each group of opening delimiters right, and each group of closing delimiters left,
 * one character at a time, until CommonMark reads them as opening and closing delimiters
 * (which also puts enclosing whitespace outside); a run left empty loses its delimiters.
 */
function settleDelimiters(units: Unit[], before: number, after: number): boolean {
  let moved = false;
  for (let guard = 0; guard <= units.length * 4 + 8; guard++) {
    let changed = removeEmptyPairs(units);
    for (let i = 0; i < units.length; i++) {
      const kind = units[i].kind;
      if (kind !== 'open' && kind !== 'close') continue;
      let end = i;
      while (units[end + 1]?.kind === kind) end++;
      let accepted = true;
      for (let k = i; k <= end; k++) {
        const side = flanking(units, k, before, after);
        if (!(kind === 'open' ? side.open : side.close)) accepted = false;
      }
      if (!accepted) {
        if (kind === 'open' && end + 1 < units.length && !isDelimiter(units[end + 1])) {
          units.splice(i, 0, takeCharacter(units, end + 1, true));
          changed = true;
        } else if (kind === 'close' && i > 0 && !isDelimiter(units[i - 1])) {
          const length = units.length;
          const moved = takeCharacter(units, i - 1, false);
          units.splice(units.length < length ? end : end + 1, 0, moved);
          changed = true;
        }
      }
      i = end;
    }
    if (!changed) return moved;
    moved = true;
  }
  return moved;
}

/**
 * Delimiters that end up around the same text nest in the fixed order, so that the text
 * reads back to marks that are written the same way again.
 */
function orderSameSpanDelimiters(units: Unit[]): void {
  let swapped = true;
  while (swapped) {
    swapped = false;
    for (let i = 0; i + 1 < units.length; i++) {
      const outer = units[i];
      const inner = units[i + 1];
      if (outer.kind !== 'open' || inner.kind !== 'open' || inner.rank >= outer.rank) continue;
      const innerClose = units.findIndex((unit) => unit.kind === 'close' && unit.pair === inner.pair);
      const outerClose = innerClose + 1;
      const after = units[outerClose];
      if (after?.kind !== 'close' || after.pair !== outer.pair) continue;
      [units[i], units[i + 1]] = [inner, outer];
      [units[innerClose], units[outerClose]] = [after, units[innerClose]];
      swapped = true;
    }
  }
}

/** A "!" right before a link would turn the link into an image. */
function guardImageOpeners(units: Unit[]): void {
  for (let i = 0; i + 1 < units.length; i++) {
    const unit = units[i];
    const next = units[i + 1];
    if (unit.kind === 'text' && next.kind === 'atom' && next.text.startsWith('[') && unit.pieces[unit.pieces.length - 1].endsWith('!')) {
      splitEnd(unit, false);
      if (unit.pieces[unit.pieces.length - 1] === '!') unit.pieces[unit.pieces.length - 1] = '\\!';
    }
  }
}

/**
 * A mark closed right before another "*" mark opens would make one delimiter run of both
 * ("**a*b***" + "*c*"); the opening one is written with "_" instead, which keeps them apart.
 */
function separateTouchingRuns(units: Unit[]): boolean {
  let changed = false;
  for (let i = 0; i + 1 < units.length; i++) {
    const close = units[i];
    const open = units[i + 1];
    if (close.kind !== 'close' || open.kind !== 'open' || close.text[0] !== '*' || open.text[0] !== '*') continue;
    const underscores = '_'.repeat(open.text.length);
    for (const unit of units) if (isDelimiter(unit) && unit.pair === open.pair) unit.text = underscores;
    changed = true;
  }
  return changed;
}

/** Settles the delimiters; true when some moved or vanished, so the marks read back differ. */
function settle(units: Unit[], before: number, after: number): boolean {
  let moved = false;
  do {
    moved = settleDelimiters(units, before, after) || moved;
    orderSameSpanDelimiters(units);
  } while (separateTouchingRuns(units));
  return moved;
}

function joinUnits(units: readonly Unit[]): string {
  const pieces: string[] = [];
  for (const unit of units) {
    if (unit.kind === 'text') for (const piece of unit.pieces) pieces.push(piece);
    else pieces.push(unit.text);
  }
  return resolvePending(pieces);
}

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
    let last = nodes.length - 1;
    while (last >= 0 && (nodes[last].type.name === HARD_BREAK || (nodes[last].isText && nodes[last].text!.trim() === ''))) {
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
        const text = lineStart ? flat.replace(/^[ \t]+/, '') : flat;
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
  private guardMathNeighbours(items: Item[], index: number, unit: Extract<Unit, { kind: 'text' }>): void {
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
