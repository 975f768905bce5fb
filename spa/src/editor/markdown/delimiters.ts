import type { Mark, Node as ProseMirrorNode } from '@tiptap/pm/model';
import MarkdownIt from 'markdown-it';
import { isEscapedPiece, resolvePending, visible } from './escape';

/**
 * Written inline Markdown as a list of units, and the placement of emphasis delimiters
 * among them: delimiters move across text and atoms until CommonMark reads them as
 * written.
 */

/** One written piece of inline Markdown; emphasis delimiters move across text and atoms. */
export type Unit =
  | { kind: 'text'; pieces: string[]; raws: string[]; node: ProseMirrorNode }
  | { kind: 'atom'; text: string; nodes: ProseMirrorNode[] }
  | { kind: 'open' | 'close'; text: string; pair: number; rank: number; mark: Mark };

export type TextUnit = Extract<Unit, { kind: 'text' }>;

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

export function unitText(unit: Unit): string {
  return unit.kind === 'text' ? unit.pieces.map(visible).join('') : unit.text;
}

function firstCodePoint(text: string): string {
  return String.fromCodePoint(text.codePointAt(0) ?? 0x20);
}

function lastCodePoint(text: string): string {
  return Array.from(text.slice(-2)).pop() ?? ' ';
}

/** Makes the first (or last) piece of a text unit a single character. */
export function splitEnd(unit: TextUnit, fromStart: boolean): void {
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

export function isDelimiter(unit: Unit | undefined): unit is Extract<Unit, { kind: 'open' | 'close' }> {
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
export function guardImageOpeners(units: Unit[]): void {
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
export function settle(units: Unit[], before: number, after: number): boolean {
  let moved = false;
  do {
    moved = settleDelimiters(units, before, after) || moved;
    orderSameSpanDelimiters(units);
  } while (separateTouchingRuns(units));
  return moved;
}

export function joinUnits(units: readonly Unit[]): string {
  const pieces: string[] = [];
  for (const unit of units) {
    if (unit.kind === 'text') for (const piece of unit.pieces) pieces.push(piece);
    else pieces.push(unit.text);
  }
  return resolvePending(pieces);
}
