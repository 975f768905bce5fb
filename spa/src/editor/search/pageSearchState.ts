import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import type { ReplaceStep } from '@tiptap/pm/transform';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { decorationSetByBlock } from '../views/blockDecorations';
import { BatchReplaceStep } from './batchReplaceStep';
import { eachMatch, queryPattern, type TextMatch } from './findTextMatches';
import type { BlockSpan } from './nearScreenBlocks';

export const HIGHLIGHT_WINDOW = 2000;
export const MATCH_CLASS = 'vt-page-search-match';
export const CURRENT_MATCH_CLASS = 'vt-page-search-current';
export const MATCH_INDEX_ATTRIBUTE = 'data-page-search-index';

export interface PageSearchState {
  query: string;
  ranges: readonly TextMatch[];
  total: number;
  activeIndex: number;
  decorations: DecorationSet;
  /**
   * The top-level blocks on or near the screen, where the window's highlights are drawn (the
   * active match is drawn wherever it is); null when that is not known, and the whole window is drawn.
   */
  nearScreen: BlockSpan | null;
  /**
   * Set by a caller that makes the first match current whenever none is: an edit that leaves no
   * match active then makes the first one active itself, in the same change.
   */
  firstWhenNone: boolean;
}

/** `nearScreen`, measured before the transaction, replaces the state's own; left out, the state's own is kept. */
export type PageSearchMessage =
  | { type: 'clear' }
  | { type: 'query'; query: string; initial?: TextMatch | null; nearScreen?: BlockSpan | null; firstWhenNoInitial?: boolean }
  | { type: 'activate'; index: number; nearScreen?: BlockSpan | null; firstWhenNone?: boolean }
  | { type: 'replaced'; next: number; nearScreen?: BlockSpan | null }
  | { type: 'nearScreen'; nearScreen: BlockSpan | null };

export function clearedPageSearchState(): PageSearchState {
  return { query: '', ranges: [], total: 0, activeIndex: -1, decorations: DecorationSet.empty, nearScreen: null, firstWhenNone: false };
}

/**
 * The searchable text of a text block: characters for text, one NUL per position of any other
 * inline node, so text offsets equal position offsets and NUL never matches a query.
 */
function blockText(block: ProseMirrorNode): string {
  let text = '';
  block.forEach((child) => {
    text += child.isText ? child.text! : '\0'.repeat(child.nodeSize);
  });
  return text;
}

interface SearchableText {
  /** Where the text block's content starts, relative to the start of its top-level block. */
  offset: number;
  text: string;
}

/** The text blocks of each top-level block: a changed document reads only the blocks it replaced. */
const searchableTexts = new WeakMap<ProseMirrorNode, readonly SearchableText[]>();

function textsOf(block: ProseMirrorNode): readonly SearchableText[] {
  let texts = searchableTexts.get(block);
  if (texts) return texts;
  if (block.isTextblock) {
    texts = [{ offset: 1, text: blockText(block) }];
  } else {
    const found: SearchableText[] = [];
    block.descendants((node, pos) => {
      if (!node.isTextblock) return true;
      found.push({ offset: pos + 2, text: blockText(node) });
      return false;
    });
    texts = found;
  }
  searchableTexts.set(block, texts);
  return texts;
}

/**
 * A document's text blocks as one text, each followed by a NUL so that no match runs from one
 * into the next: a query is one pass of its pattern over it.
 */
interface SearchText {
  text: string;
  /** Where each text block's text starts in `text`, and the document position of its content. */
  starts: number[];
  positions: number[];
}

/** Per document, so that every keystroke in the query field searches the same text. */
const searchTexts = new WeakMap<ProseMirrorNode, SearchText>();

function searchTextOf(doc: ProseMirrorNode): SearchText {
  let found = searchTexts.get(doc);
  if (found) return found;
  const parts: string[] = [];
  const starts: number[] = [];
  const positions: number[] = [];
  let length = 0;
  doc.forEach((block, pos) => {
    for (const { offset, text } of textsOf(block)) {
      starts.push(length);
      positions.push(pos + offset);
      parts.push(text);
      length += text.length + 1;
    }
  });
  parts.push('');
  found = { text: parts.join('\0'), starts, positions };
  searchTexts.set(doc, found);
  return found;
}

/** Builds the document's search text ahead of a query, which then only searches it. */
export function prepareSearchText(doc: ProseMirrorNode): void {
  searchTextOf(doc);
}

/**
 * The search text after replacements that each put plain text in place of part of one text
 * block, made from the text before them; null when a replacement does anything else.
 */
function replacedSearchText({ text, starts, positions }: SearchText, replacements: readonly ReplaceStep[]): SearchText | null {
  if (starts.length === 0) return null;
  const pieces: string[] = [];
  const nextStarts = starts.slice();
  const nextPositions = positions.slice();
  let block = 0;
  let copied = 0;
  let shift = 0;
  for (const { from, to, slice } of replacements) {
    while (block + 1 < starts.length && positions[block + 1] <= from) {
      block++;
      nextStarts[block] += shift;
      nextPositions[block] += shift;
    }
    const start = starts[block] + from - positions[block];
    const blockEnd = (block + 1 < starts.length ? starts[block + 1] : text.length) - 1;
    if (from < positions[block] || start + to - from > blockEnd || slice.openStart > 0 || slice.openEnd > 0) return null;
    let inserted = '';
    for (let index = 0; index < slice.content.childCount; index++) {
      const child = slice.content.child(index);
      if (!child.isText) return null;
      inserted += child.text;
    }
    pieces.push(text.slice(copied, start), inserted);
    copied = start + to - from;
    shift += inserted.length - (to - from);
  }
  for (block++; block < starts.length; block++) {
    nextStarts[block] += shift;
    nextPositions[block] += shift;
  }
  pieces.push(text.slice(copied));
  return { text: pieces.join(''), starts: nextStarts, positions: nextPositions };
}

/**
 * Gives the document a transaction made out of batch replacements its search text from the
 * text before them, when it can: a replace-all then need not read thousands of blocks again.
 */
function carrySearchText(tr: Transaction): void {
  if (searchTexts.has(tr.doc)) return;
  let current: SearchText | null | undefined = searchTexts.get(tr.before);
  for (const step of tr.steps) {
    if (!current || !(step instanceof BatchReplaceStep)) return;
    current = replacedSearchText(current, step.replacements);
  }
  if (current) searchTexts.set(tr.doc, current);
}

/** Every match of the query in the document's text blocks, overlapping ones included, in document order. */
function findDocumentMatches(doc: ProseMirrorNode, query: string): TextMatch[] {
  const ranges: TextMatch[] = [];
  const pattern = queryPattern(query);
  if (!pattern) return ranges;
  const { text, starts, positions } = searchTextOf(doc);
  let block = 0;
  eachMatch(pattern, text, true, (from, to) => {
    while (block + 1 < starts.length && starts[block + 1] <= from) block++;
    const start = positions[block] + from - starts[block];
    ranges.push({ from: start, to: start + to - from });
    return true;
  });
  return ranges;
}

/**
 * Highlights for the window of matches around the active one, drawn in the blocks of
 * `nearScreen` (all of them when null) and at the active match.
 */
export function highlightDecorations(
  doc: ProseMirrorNode,
  ranges: readonly TextMatch[],
  activeIndex: number,
  nearScreen: BlockSpan | null,
): DecorationSet {
  if (ranges.length === 0) return DecorationSet.empty;
  const start = activeIndex >= 0 ? Math.floor(activeIndex / HIGHLIGHT_WINDOW) * HIGHLIGHT_WINDOW : 0;
  const end = Math.min(ranges.length, start + HIGHLIGHT_WINDOW);
  const active = activeIndex >= 0 ? ranges[activeIndex] : null;
  const shown: number[] = [];
  let previousEnd = -1;
  for (let index = start; index < end; index++) {
    const range = ranges[index];
    const isActive = index === activeIndex;
    if (!isActive && active && range.from < active.to && range.to > active.from) continue;
    if (range.from < previousEnd) continue;
    shown.push(index);
    previousEnd = range.to;
  }
  // Matches lie inside text blocks and come in document order: each top-level block takes the next run.
  let next = 0;
  return decorationSetByBlock(doc, (block, pos) => {
    const blockEnd = pos + block.nodeSize;
    const contentStart = pos + 1;
    const near = !nearScreen || (pos < nearScreen.to && blockEnd > nearScreen.from);
    const decorations: Decoration[] = [];
    for (; next < shown.length && ranges[shown[next]].from < blockEnd; next++) {
      const index = shown[next];
      if (!near && index !== activeIndex) continue;
      const range = ranges[index];
      decorations.push(
        Decoration.inline(range.from - contentStart, range.to - contentStart, {
          class: index === activeIndex ? `${MATCH_CLASS} ${CURRENT_MATCH_CLASS}` : MATCH_CLASS,
          [MATCH_INDEX_ATTRIBUTE]: String(index),
        }),
      );
    }
    return decorations.length > 0 ? DecorationSet.create(block, decorations) : null;
  });
}

/** Above this many changed top-level blocks, searching the whole text again is quicker than block by block. */
const REMATCHED_BLOCKS = 1000;

/** Index of the first range starting at or after `pos` (the length when none does). */
function firstStartingAt(ranges: readonly TextMatch[], pos: number): number {
  let low = 0;
  let high = ranges.length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (ranges[mid].from < pos) low = mid + 1;
    else high = mid;
  }
  return low;
}

/**
 * The query's matches in `doc`, a changed `before` whose matches were `ranges`: top-level blocks
 * that the change left as they were keep theirs (moved by the change in size before them), the
 * others are searched again; a change to very many blocks searches the whole text.
 */
function matchesAfterChange(tr: Transaction, ranges: readonly TextMatch[], query: string): TextMatch[] {
  const pattern = queryPattern(query);
  if (!pattern) return [];
  const { before, doc } = tr;
  let first = 0;
  let start = 0;
  const shared = Math.min(before.childCount, doc.childCount);
  while (first < shared && before.child(first) === doc.child(first)) start += doc.child(first++).nodeSize;
  let beforeEnd = before.content.size;
  let end = doc.content.size;
  let lastBefore = before.childCount;
  let last = doc.childCount;
  while (lastBefore > first && last > first && before.child(lastBefore - 1) === doc.child(last - 1)) {
    beforeEnd -= before.child(--lastBefore).nodeSize;
    end -= doc.child(--last).nodeSize;
  }
  if (last - first > REMATCHED_BLOCKS) {
    carrySearchText(tr);
    return findDocumentMatches(doc, query);
  }
  const next = ranges.slice(0, firstStartingAt(ranges, start));
  for (let index = first, pos = start; index < last; pos += doc.child(index++).nodeSize) {
    for (const { offset, text } of textsOf(doc.child(index))) {
      const base = pos + offset;
      eachMatch(pattern, text, true, (from, to) => next.push({ from: base + from, to: base + to }) > 0);
    }
  }
  const shift = end - beforeEnd;
  for (let index = firstStartingAt(ranges, beforeEnd); index < ranges.length; index++) {
    const range = ranges[index];
    next.push(shift === 0 ? range : { from: range.from + shift, to: range.to + shift });
  }
  return next;
}

function withMatches(
  doc: ProseMirrorNode,
  query: string,
  nearScreen: BlockSpan | null,
  firstWhenNone: boolean,
  ranges: readonly TextMatch[],
  chooseActive: (ranges: readonly TextMatch[]) => number,
  reuse?: (ranges: readonly TextMatch[], activeIndex: number) => DecorationSet | null,
): PageSearchState {
  const activeIndex = ranges.length > 0 ? chooseActive(ranges) : -1;
  const decorations = reuse?.(ranges, activeIndex) ?? highlightDecorations(doc, ranges, activeIndex, nearScreen);
  return { query, ranges, total: ranges.length, activeIndex, decorations, nearScreen, firstWhenNone };
}

/** The span's blocks in the changed document, widened rather than narrowed. */
function mappedSpan(tr: Transaction, span: BlockSpan | null): BlockSpan | null {
  if (!span || !tr.docChanged) return span;
  return { from: tr.mapping.map(span.from, -1), to: tr.mapping.map(span.to, 1) };
}

/**
 * The previous highlights moved through an edit, when the edit left every highlighted match
 * where the mapping puts it and kept the indices: mapping reuses the untouched parts, so typing
 * with a busy query does not rebuild two thousand highlights.
 */
function mappedHighlights(tr: Transaction, previous: PageSearchState, ranges: readonly TextMatch[], activeIndex: number): DecorationSet | null {
  if (ranges.length !== previous.total || activeIndex !== previous.activeIndex) return null;
  const start = activeIndex >= 0 ? Math.floor(activeIndex / HIGHLIGHT_WINDOW) * HIGHLIGHT_WINDOW : 0;
  const end = Math.min(ranges.length, start + HIGHLIGHT_WINDOW);
  for (let index = start; index < end; index++) {
    const before = previous.ranges[index];
    if (tr.mapping.map(before.from, 1) !== ranges[index].from || tr.mapping.map(before.to, -1) !== ranges[index].to) return null;
  }
  return previous.decorations.map(tr.mapping, tr.doc);
}

function firstAtOrAfter(ranges: readonly TextMatch[], pos: number): number {
  const index = firstStartingAt(ranges, pos);
  return index < ranges.length ? index : -1;
}

export function applyPageSearchTransaction(
  tr: Transaction,
  previous: PageSearchState,
  message: PageSearchMessage | undefined,
): PageSearchState {
  const doc = tr.doc;
  if (message?.type === 'clear') return clearedPageSearchState();
  const nearScreen = mappedSpan(tr, message?.nearScreen !== undefined ? message.nearScreen : previous.nearScreen);
  if (message?.type === 'nearScreen') {
    return { ...previous, nearScreen, decorations: highlightDecorations(doc, previous.ranges, previous.activeIndex, nearScreen) };
  }
  if (message?.type === 'query') {
    const { initial, firstWhenNoInitial } = message;
    return withMatches(doc, message.query, nearScreen, Boolean(firstWhenNoInitial), findDocumentMatches(doc, message.query), (ranges) => {
      const found = initial ? ranges.findIndex((range) => range.from === initial.from && range.to === initial.to) : -1;
      return found < 0 && firstWhenNoInitial ? 0 : found;
    });
  }
  if (message?.type === 'activate') {
    const index = message.index >= 0 && message.index < previous.total ? message.index : -1;
    const firstWhenNone = message.firstWhenNone ?? previous.firstWhenNone;
    return { ...previous, activeIndex: index, nearScreen, firstWhenNone, decorations: highlightDecorations(doc, previous.ranges, index, nearScreen) };
  }
  const ranges = previous.query && tr.docChanged ? matchesAfterChange(tr, previous.ranges, previous.query) : previous.ranges;
  if (message?.type === 'replaced') {
    return withMatches(doc, previous.query, nearScreen, previous.firstWhenNone, ranges, (found) => Math.max(0, firstAtOrAfter(found, message.next)));
  }
  if (!tr.docChanged || !previous.query) return nearScreen === previous.nearScreen ? previous : { ...previous, nearScreen };
  const reuse = (ranges: readonly TextMatch[], activeIndex: number) => mappedHighlights(tr, previous, ranges, activeIndex);
  const active = previous.activeIndex >= 0 ? previous.ranges[previous.activeIndex] : null;
  if (!active) return withMatches(doc, previous.query, nearScreen, previous.firstWhenNone, ranges, () => (previous.firstWhenNone ? 0 : -1), reuse);
  const from = tr.mapping.map(active.from, 1);
  const to = tr.mapping.map(active.to, -1);
  return withMatches(
    doc,
    previous.query,
    nearScreen,
    previous.firstWhenNone,
    ranges,
    (found) => {
      const same = found.findIndex((range) => range.from === from && range.to === to);
      if (same >= 0) return same;
      const after = firstAtOrAfter(found, from);
      return after >= 0 ? after : 0;
    },
    reuse,
  );
}
