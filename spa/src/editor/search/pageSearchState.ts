import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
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
  /** Matches per text block for this query, so an edit re-searches only the blocks it replaced. */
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

function findDocumentMatches(doc: ProseMirrorNode, query: string, cache: PageSearchState['blockMatches']): TextMatch[] {
  const ranges: TextMatch[] = [];
  const pattern = queryPattern(query);
  if (!pattern) return ranges;
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    let local = cache.get(node);
    if (!local) {
      local = matchesOf(pattern, blockText(node), Infinity, true);
      cache.set(node, local);
    }
    for (const match of local) ranges.push({ from: pos + 1 + match.from, to: pos + 1 + match.to });
    return false;
  });
  return ranges;
}

/** Highlights for the window of matches around the active one. */
export function highlightDecorations(doc: ProseMirrorNode, ranges: readonly TextMatch[], activeIndex: number): DecorationSet {
  if (ranges.length === 0) return DecorationSet.empty;
  const start = activeIndex >= 0 ? Math.floor(activeIndex / HIGHLIGHT_WINDOW) * HIGHLIGHT_WINDOW : 0;
  const end = Math.min(ranges.length, start + HIGHLIGHT_WINDOW);
  const active = activeIndex >= 0 ? ranges[activeIndex] : null;
  const decorations: Decoration[] = [];
  let previousEnd = -1;
  for (let index = start; index < end; index++) {
    const range = ranges[index];
    const isActive = index === activeIndex;
    if (!isActive && active && range.from < active.to && range.to > active.from) continue;
    if (range.from < previousEnd) continue;
    decorations.push(
      Decoration.inline(range.from, range.to, {
        class: isActive ? `${MATCH_CLASS} ${CURRENT_MATCH_CLASS}` : MATCH_CLASS,
        [MATCH_INDEX_ATTRIBUTE]: String(index),
      }),
    );
    previousEnd = range.to;
  }
  return DecorationSet.create(doc, decorations);
}

function withMatches(
  doc: ProseMirrorNode,
  query: string,
  cache: PageSearchState['blockMatches'],
  chooseActive: (ranges: readonly TextMatch[]) => number,
  reuse?: (ranges: readonly TextMatch[], activeIndex: number) => DecorationSet | null,
): PageSearchState {
  const ranges = findDocumentMatches(doc, query, cache);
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
    return withMatches(doc, message.query, new WeakMap(), (ranges) =>
      initial ? ranges.findIndex((range) => range.from === initial.from && range.to === initial.to) : -1,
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
