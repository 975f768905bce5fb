import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { decorationSetByBlock } from '../views/blockDecorations';
import { matchesOf, queryPattern, type TextMatch } from './findTextMatches';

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
   * Matches per top-level block for this query, relative to the block's start: an edit
   * re-searches only the blocks it replaced, and the walk of the document stays at its top level.
   */
  blockMatches: WeakMap<ProseMirrorNode, readonly TextMatch[]>;
}

export type PageSearchMessage =
  | { type: 'clear' }
  | { type: 'query'; query: string; initial?: TextMatch | null }
  | { type: 'activate'; index: number }
  | { type: 'replaced'; next: number };

export function clearedPageSearchState(): PageSearchState {
  return { query: '', ranges: [], total: 0, activeIndex: -1, decorations: DecorationSet.empty, blockMatches: new WeakMap() };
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

/** The text blocks of each top-level block, whatever the query: a new query reuses them. */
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

function blockMatchesOf(block: ProseMirrorNode, pattern: RegExp): readonly TextMatch[] {
  const matches: TextMatch[] = [];
  for (const { offset, text } of textsOf(block)) {
    for (const match of matchesOf(pattern, text, Infinity, true)) matches.push({ from: offset + match.from, to: offset + match.to });
  }
  return matches;
}

/**
 * `cache` holds each top-level block's matches; `cannotMatch` names blocks known to hold none
 * (a query that extends one a block did not match cannot match it either).
 */
function findDocumentMatches(
  doc: ProseMirrorNode,
  query: string,
  cache: PageSearchState['blockMatches'],
  cannotMatch?: (block: ProseMirrorNode) => boolean,
): TextMatch[] {
  const ranges: TextMatch[] = [];
  const pattern = queryPattern(query);
  if (!pattern) return ranges;
  doc.forEach((block, pos) => {
    let local = cache.get(block);
    if (!local) {
      local = cannotMatch?.(block) ? NO_MATCHES : blockMatchesOf(block, pattern);
      cache.set(block, local);
    }
    for (const match of local) ranges.push({ from: pos + match.from, to: pos + match.to });
  });
  return ranges;
}

const NO_MATCHES: readonly TextMatch[] = [];

/** Highlights for the window of matches around the active one. */
export function highlightDecorations(doc: ProseMirrorNode, ranges: readonly TextMatch[], activeIndex: number): DecorationSet {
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
    const decorations: Decoration[] = [];
    for (; next < shown.length && ranges[shown[next]].from < blockEnd; next++) {
      const index = shown[next];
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

function withMatches(
  doc: ProseMirrorNode,
  query: string,
  cache: PageSearchState['blockMatches'],
  chooseActive: (ranges: readonly TextMatch[]) => number,
  reuse?: (ranges: readonly TextMatch[], activeIndex: number) => DecorationSet | null,
  cannotMatch?: (block: ProseMirrorNode) => boolean,
): PageSearchState {
  const ranges = findDocumentMatches(doc, query, cache, cannotMatch);
  const activeIndex = ranges.length > 0 ? chooseActive(ranges) : -1;
  const decorations = reuse?.(ranges, activeIndex) ?? highlightDecorations(doc, ranges, activeIndex);
  return { query, ranges, total: ranges.length, activeIndex, decorations, blockMatches: cache };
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

/** A query ending in the first half of a pair matches only a lone half, which the extended query cannot. */
const endsInHalfPair = (query: string) => /[\uD800-\uDBFF]$/.test(query);

const firstAtOrAfter = (ranges: readonly TextMatch[], pos: number) => ranges.findIndex((range) => range.from >= pos);

export function applyPageSearchTransaction(
  tr: Transaction,
  previous: PageSearchState,
  message: PageSearchMessage | undefined,
): PageSearchState {
  const doc = tr.doc;
  if (message?.type === 'clear') return clearedPageSearchState();
  if (message?.type === 'query') {
    const initial = message.initial;
    // Typing on in the query field: text without the previous query holds none of the new one.
    const extended = !tr.docChanged && previous.query !== '' && message.query.startsWith(previous.query) && !endsInHalfPair(previous.query);
    const cannotMatch = extended ? (block: ProseMirrorNode) => previous.blockMatches.get(block)?.length === 0 : undefined;
    return withMatches(
      doc,
      message.query,
      new WeakMap(),
      (ranges) => (initial ? ranges.findIndex((range) => range.from === initial.from && range.to === initial.to) : -1),
      undefined,
      cannotMatch,
    );
  }
  if (message?.type === 'activate') {
    const index = message.index >= 0 && message.index < previous.total ? message.index : -1;
    return { ...previous, activeIndex: index, decorations: highlightDecorations(doc, previous.ranges, index) };
  }
  if (message?.type === 'replaced') {
    return withMatches(doc, previous.query, previous.blockMatches, (ranges) => Math.max(0, firstAtOrAfter(ranges, message.next)));
  }
  if (!tr.docChanged || !previous.query) return previous;
  const reuse = (ranges: readonly TextMatch[], activeIndex: number) => mappedHighlights(tr, previous, ranges, activeIndex);
  const active = previous.activeIndex >= 0 ? previous.ranges[previous.activeIndex] : null;
  if (!active) return withMatches(doc, previous.query, previous.blockMatches, () => -1, reuse);
  const from = tr.mapping.map(active.from, 1);
  const to = tr.mapping.map(active.to, -1);
  return withMatches(
    doc,
    previous.query,
    previous.blockMatches,
    (ranges) => {
      const same = ranges.findIndex((range) => range.from === from && range.to === to);
      if (same >= 0) return same;
      const after = firstAtOrAfter(ranges, from);
      return after >= 0 ? after : 0;
    },
    reuse,
  );
}
