import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import type { ReplaceStep } from '@tiptap/pm/transform';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { decorationSetOfBlocks } from '../views/blockDecorations';
import { BatchReplaceStep, leavesOnly, type TextBlockPlace } from './batchReplaceStep';
import { firstIndex } from './batchStepMap';
import { eachMatch, queryPattern, type TextMatch } from './findTextMatches';
import { MatchList, MatchListBuilder } from './matchList';
import type { BlockSpan } from './nearScreenBlocks';

export const HIGHLIGHT_WINDOW = 2000;
export const MATCH_CLASS = 'vt-page-search-match';
export const CURRENT_MATCH_CLASS = 'vt-page-search-current';
export const MATCH_INDEX_ATTRIBUTE = 'data-page-search-index';

export interface PageSearchState {
  query: string;
  /** The matches in document order, packed. */
  matches: MatchList;
  /** The same matches as ranges, made when first read. */
  readonly ranges: readonly TextMatch[];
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

type StateFields = Omit<PageSearchState, 'ranges' | 'total'>;

function searchState(fields: StateFields): PageSearchState {
  let ranges: readonly TextMatch[] | null = null;
  return {
    ...fields,
    total: fields.matches.length,
    get ranges() {
      return (ranges ??= fields.matches.toArray());
    },
  };
}

/** `previous` with some fields changed; its matches stay packed. */
function changedState(previous: PageSearchState, changes: Partial<StateFields>): PageSearchState {
  const { query, matches, activeIndex, decorations, nearScreen, firstWhenNone } = previous;
  return searchState({ query, matches, activeIndex, decorations, nearScreen, firstWhenNone, ...changes });
}

export function clearedPageSearchState(): PageSearchState {
  return searchState({ query: '', matches: MatchList.empty, activeIndex: -1, decorations: DecorationSet.empty, nearScreen: null, firstWhenNone: false });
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
  /** The text block, when all its children are leaves (null otherwise): where a replace-all may rebuild it directly. */
  node: ProseMirrorNode | null;
}

const searchable = (node: ProseMirrorNode, offset: number): SearchableText => ({ offset, text: blockText(node), node: leavesOnly(node) ? node : null });

/** The text blocks of each top-level block: a changed document reads only the blocks it replaced. */
const searchableTexts = new WeakMap<ProseMirrorNode, readonly SearchableText[]>();

function textsOf(block: ProseMirrorNode): readonly SearchableText[] {
  let texts = searchableTexts.get(block);
  if (texts) return texts;
  if (block.isTextblock) {
    texts = [searchable(block, 1)];
  } else {
    const found: SearchableText[] = [];
    block.descendants((node, pos) => {
      if (!node.isTextblock) return true;
      found.push(searchable(node, pos + 2));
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
  /** Each text block made of leaves only (else null); none when the text was carried over from the document before a change. */
  blocks: Array<ProseMirrorNode | null> | null;
}

/** Per document, so that every keystroke in the query field searches the same text. */
const searchTexts = new WeakMap<ProseMirrorNode, SearchText>();

/**
 * An edited document's search text, still to be made from an earlier document's: typing puts
 * none of the text together, and any number of edits until a query asks for it are carried in
 * one pass.
 */
interface CarriedText {
  from: ProseMirrorNode;
  text: SearchText;
}

const carriedTexts = new WeakMap<ProseMirrorNode, CarriedText>();

/** The search text built from the text of every top-level block. */
function builtSearchText(doc: ProseMirrorNode): SearchText {
  const parts: string[] = [];
  const starts: number[] = [];
  const positions: number[] = [];
  const blocks: Array<ProseMirrorNode | null> = [];
  let length = 0;
  doc.forEach((block, pos) => {
    for (const { offset, text, node } of textsOf(block)) {
      starts.push(length);
      positions.push(pos + offset);
      blocks.push(node);
      parts.push(text);
      length += text.length + 1;
    }
  });
  parts.push('');
  return { text: parts.join('\0'), starts, positions, blocks };
}

function searchTextOf(doc: ProseMirrorNode): SearchText {
  let found = searchTexts.get(doc);
  if (found) return found;
  const carried = carriedTexts.get(doc);
  found = (carried && editedSearchText(carried.text, carried.from, doc)) ?? builtSearchText(doc);
  searchTexts.set(doc, found);
  carriedTexts.delete(doc);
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
  return { text: pieces.join(''), starts: nextStarts, positions: nextPositions, blocks: null };
}

/** The first index in the sorted `values` holding at least `value` (their length when none does). */
const firstAtLeast = (values: readonly number[], value: number) => firstIndex(values.length, (index) => values[index] >= value);

/** Above this many replaced top-level blocks, a changed document's search text is built again from every block's. */
const CARRIED_BLOCKS = 64;

/**
 * The search text of `doc`, made by changes of `before` whose search text is given, when they
 * replaced at most a few top-level blocks (typing, a new paragraph): the texts of the replaced
 * blocks are put in place of the old ones and the ones after them are moved. Null otherwise.
 */
function editedSearchText({ text, starts, positions, blocks }: SearchText, before: ProseMirrorNode, doc: ProseMirrorNode): SearchText | null {
  // Blocks the change kept are the same nodes: they lie before `first` and from `last` on.
  const shared = Math.min(before.childCount, doc.childCount);
  let first = 0;
  let start = 0;
  while (first < shared && before.child(first) === doc.child(first)) start += doc.child(first++).nodeSize;
  let lastBefore = before.childCount;
  let last = doc.childCount;
  let beforeEnd = before.content.size;
  while (lastBefore > first && last > first && before.child(lastBefore - 1) === doc.child(last - 1)) {
    beforeEnd -= before.child(--lastBefore).nodeSize;
    last--;
  }
  if (last - first > CARRIED_BLOCKS || lastBefore - first > CARRIED_BLOCKS) return null;
  const firstText = firstAtLeast(positions, start);
  const endText = firstAtLeast(positions, beforeEnd);
  const from = firstText < starts.length ? starts[firstText] : text.length;
  const to = endText < starts.length ? starts[endText] : text.length;
  const nextStarts = starts.slice(0, firstText);
  const nextPositions = positions.slice(0, firstText);
  const nextBlocks = blocks && blocks.slice(0, firstText);
  const pieces: string[] = [];
  let length = from;
  let pos = start;
  for (let index = first; index < last; index++) {
    const block = doc.child(index);
    for (const { offset, text: blockText, node } of textsOf(block)) {
      nextStarts.push(length);
      nextPositions.push(pos + offset);
      nextBlocks?.push(node);
      pieces.push(blockText, '\0');
      length += blockText.length + 1;
    }
    pos += block.nodeSize;
  }
  const textShift = length - to;
  const positionShift = pos - beforeEnd;
  for (let index = endText; index < starts.length; index++) {
    nextStarts.push(starts[index] + textShift);
    nextPositions.push(positions[index] + positionShift);
    nextBlocks?.push(blocks![index]);
  }
  return { text: text.slice(0, from) + pieces.join('') + text.slice(to), starts: nextStarts, positions: nextPositions, blocks: nextBlocks };
}

/**
 * Gives the changed document its search text from the text before the change, when it can: for
 * a transaction made out of batch replacements at once (a replace-all then need not read
 * thousands of blocks again), for any other change once the text is asked for, from the text
 * of the last document that had it (typing then costs nothing here, and a query after it reads
 * again only the blocks edited since). Answers whether the document has its search text.
 */
export function carrySearchText(tr: Transaction): boolean {
  if (searchTexts.has(tr.doc) || carriedTexts.has(tr.doc)) return true;
  const built = searchTexts.get(tr.before);
  if (tr.steps.length > 0 && tr.steps.every((step) => step instanceof BatchReplaceStep)) {
    let current: SearchText | null = built ?? (carriedTexts.has(tr.before) ? searchTextOf(tr.before) : null);
    for (const step of tr.steps as BatchReplaceStep[]) current = current && replacedSearchText(current, step.replacements);
    if (current) searchTexts.set(tr.doc, current);
    return Boolean(current);
  }
  const carried = built ? { from: tr.before, text: built } : carriedTexts.get(tr.before);
  if (carried) carriedTexts.set(tr.doc, carried);
  return Boolean(carried);
}

/**
 * The text block holding each of `ranges` (sorted, as matches of a query are), read from the
 * document's search text when it was built for this document; null when it was not, or when a
 * range does not lie inside one text block made of leaves.
 */
export function textBlocksOf(doc: ProseMirrorNode, ranges: readonly TextMatch[]): TextBlockPlace[] | null {
  const found = carriedTexts.has(doc) ? searchTextOf(doc) : searchTexts.get(doc);
  if (!found?.blocks) return null;
  const { blocks, positions } = found;
  const places: TextBlockPlace[] = [];
  let index = -1;
  let place: TextBlockPlace | null = null;
  for (const { from, to } of ranges) {
    if (!place || (index + 1 < positions.length && positions[index + 1] <= from)) {
      while (index + 1 < positions.length && positions[index + 1] <= from) index++;
      const block = index >= 0 ? blocks[index] : null;
      place = block ? { block, start: positions[index] } : null;
      if (!place) return null;
    }
    if (from < place.start || to > place.start + place.block.content.size) return null;
    places.push(place);
  }
  return places;
}

/** Every match of the query in the document's text blocks, overlapping ones included, in document order. */
function findDocumentMatches(doc: ProseMirrorNode, query: string): MatchList {
  const pattern = queryPattern(query);
  if (!pattern) return MatchList.empty;
  const found = new MatchListBuilder();
  const { text, starts, positions } = searchTextOf(doc);
  let block = 0;
  eachMatch(pattern, text, true, (from, to) => {
    while (block + 1 < starts.length && starts[block + 1] <= from) block++;
    const start = positions[block] + from - starts[block];
    found.push(start, start + to - from);
    return true;
  });
  return found.finish();
}

/**
 * Highlights for the window of matches around the active one, drawn in the blocks of
 * `nearScreen` (all of them when null) and at the active match. Only the top-level blocks
 * holding a drawn match are looked at, found by position.
 */
export function highlightDecorations(doc: ProseMirrorNode, matches: MatchList, activeIndex: number, nearScreen: BlockSpan | null): DecorationSet {
  if (matches.length === 0) return DecorationSet.empty;
  const start = activeIndex >= 0 ? Math.floor(activeIndex / HIGHLIGHT_WINDOW) * HIGHLIGHT_WINDOW : 0;
  const end = Math.min(matches.length, start + HIGHLIGHT_WINDOW);
  const activeFrom = activeIndex >= 0 ? matches.from(activeIndex) : -1;
  const activeTo = activeIndex >= 0 ? matches.to(activeIndex) : -1;
  const children: Array<number | DecorationSet> = [];
  let block: ProseMirrorNode | null = null;
  let blockPos = 0;
  let blockEnd = -1;
  let near = false;
  let decorations: Decoration[] = [];
  const closeBlock = () => {
    if (block && decorations.length > 0) children.push(blockPos, blockEnd, DecorationSet.create(block, decorations));
    decorations = [];
  };
  let previousEnd = -1;
  for (let index = start; index < end; index++) {
    const from = matches.from(index);
    const to = matches.to(index);
    const isActive = index === activeIndex;
    if (!isActive && activeIndex >= 0 && from < activeTo && to > activeFrom) continue;
    if (from < previousEnd) continue;
    previousEnd = to;
    // Matches lie inside text blocks and come in document order: a top-level block holds a run of them.
    if (from >= blockEnd) {
      closeBlock();
      const found = doc.childAfter(from);
      block = found.node!;
      blockPos = found.offset;
      blockEnd = blockPos + block.nodeSize;
      near = !nearScreen || (blockPos < nearScreen.to && blockEnd > nearScreen.from);
    }
    if (!near && !isActive) continue;
    const contentStart = blockPos + 1;
    decorations.push(
      Decoration.inline(from - contentStart, to - contentStart, {
        class: isActive ? `${MATCH_CLASS} ${CURRENT_MATCH_CLASS}` : MATCH_CLASS,
        [MATCH_INDEX_ATTRIBUTE]: String(index),
      }),
    );
  }
  closeBlock();
  return decorationSetOfBlocks(children);
}

/** Above this many changed top-level blocks, searching the whole text again is quicker than block by block. */
const REMATCHED_BLOCKS = 1000;

/**
 * The top-level blocks that a one-step change of one range (typing) may have replaced: from the
 * block before the one holding its start to the block after the one holding its end, as indices
 * and positions in the document before it (the steps rebuild only the nodes they reach into, so
 * every block outside is the same node after it). Null for other changes, and when the blocks
 * just outside are not the same nodes after all.
 */
function reachedBlocks(tr: Transaction): { first: number; start: number; lastBefore: number; beforeEnd: number } | null {
  if (tr.steps.length !== 1) return null;
  const range: number[] = [];
  tr.mapping.maps[0].forEach((oldStart, oldEnd) => range.push(oldStart, oldEnd));
  if (range.length !== 2) return null;
  const { before, doc } = tr;
  const from = before.childAfter(range[0]);
  const first = Math.max(0, from.index - 1);
  const start = first < from.index ? from.offset - before.child(first).nodeSize : from.offset;
  const to = before.childAfter(range[1]);
  let lastBefore = to.index;
  let beforeEnd = to.offset;
  for (let more = 0; more < 2 && lastBefore < before.childCount; more++) beforeEnd += before.child(lastBefore++).nodeSize;
  const last = lastBefore + doc.childCount - before.childCount;
  if (last < first || (first > 0 && before.child(first - 1) !== doc.child(first - 1))) return null;
  if (lastBefore < before.childCount && before.child(lastBefore) !== doc.child(last)) return null;
  return { first, start, lastBefore, beforeEnd };
}

/**
 * The query's matches in `doc`, a changed `before` whose matches were `ranges`: top-level blocks
 * that the change left as they were keep theirs (moved by the change in size before them), the
 * others are searched again; a change to very many blocks searches the whole text.
 */
function matchesAfterChange(tr: Transaction, matches: MatchList, query: string): MatchList {
  const pattern = queryPattern(query);
  if (!pattern) return MatchList.empty;
  const { before, doc } = tr;
  let { first, start, lastBefore, beforeEnd } = reachedBlocks(tr) ?? { first: 0, start: 0, lastBefore: before.childCount, beforeEnd: before.content.size };
  let last = lastBefore + doc.childCount - before.childCount;
  let end = beforeEnd + doc.content.size - before.content.size;
  const shared = Math.min(before.childCount, doc.childCount);
  while (first < shared && before.child(first) === doc.child(first)) start += doc.child(first++).nodeSize;
  while (lastBefore > first && last > first && before.child(lastBefore - 1) === doc.child(last - 1)) {
    beforeEnd -= before.child(--lastBefore).nodeSize;
    end -= doc.child(--last).nodeSize;
  }
  if (last - first > REMATCHED_BLOCKS) {
    carrySearchText(tr);
    return findDocumentMatches(doc, query);
  }
  const next = new MatchListBuilder();
  next.pushRun(matches, 0, matches.firstStartingAt(start));
  for (let index = first, pos = start; index < last; pos += doc.child(index++).nodeSize) {
    for (const { offset, text } of textsOf(doc.child(index))) {
      const base = pos + offset;
      eachMatch(pattern, text, true, (from, to) => {
        next.push(base + from, base + to);
        return true;
      });
    }
  }
  next.pushRun(matches, matches.firstStartingAt(beforeEnd), matches.length, end - beforeEnd);
  return next.finish();
}

function withMatches(
  doc: ProseMirrorNode,
  query: string,
  nearScreen: BlockSpan | null,
  firstWhenNone: boolean,
  matches: MatchList,
  chooseActive: (matches: MatchList) => number,
  reuse?: (matches: MatchList, activeIndex: number) => DecorationSet | null,
): PageSearchState {
  const activeIndex = matches.length > 0 ? chooseActive(matches) : -1;
  const decorations = reuse?.(matches, activeIndex) ?? highlightDecorations(doc, matches, activeIndex, nearScreen);
  return searchState({ query, matches, activeIndex, decorations, nearScreen, firstWhenNone });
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
function mappedHighlights(tr: Transaction, previous: PageSearchState, matches: MatchList, activeIndex: number): DecorationSet | null {
  const before = previous.matches;
  if (matches.length !== before.length || activeIndex !== previous.activeIndex) return null;
  const start = activeIndex >= 0 ? Math.floor(activeIndex / HIGHLIGHT_WINDOW) * HIGHLIGHT_WINDOW : 0;
  const end = Math.min(matches.length, start + HIGHLIGHT_WINDOW);
  for (let index = start; index < end; index++) {
    if (tr.mapping.map(before.from(index), 1) !== matches.from(index) || tr.mapping.map(before.to(index), -1) !== matches.to(index)) return null;
  }
  return previous.decorations.map(tr.mapping, tr.doc);
}

function firstAtOrAfter(matches: MatchList, pos: number): number {
  const index = matches.firstStartingAt(pos);
  return index < matches.length ? index : -1;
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
    return changedState(previous, { nearScreen, decorations: highlightDecorations(doc, previous.matches, previous.activeIndex, nearScreen) });
  }
  if (message?.type === 'query') {
    const { initial, firstWhenNoInitial } = message;
    return withMatches(doc, message.query, nearScreen, Boolean(firstWhenNoInitial), findDocumentMatches(doc, message.query), (matches) => {
      const found = initial ? matches.indexOf(initial.from, initial.to) : -1;
      return found < 0 && firstWhenNoInitial ? 0 : found;
    });
  }
  if (message?.type === 'activate') {
    const index = message.index >= 0 && message.index < previous.total ? message.index : -1;
    const firstWhenNone = message.firstWhenNone ?? previous.firstWhenNone;
    return changedState(previous, { activeIndex: index, nearScreen, firstWhenNone, decorations: highlightDecorations(doc, previous.matches, index, nearScreen) });
  }
  const matches = previous.query && tr.docChanged ? matchesAfterChange(tr, previous.matches, previous.query) : previous.matches;
  if (message?.type === 'replaced') {
    return withMatches(doc, previous.query, nearScreen, previous.firstWhenNone, matches, (found) => Math.max(0, firstAtOrAfter(found, message.next)));
  }
  if (!tr.docChanged || !previous.query) return nearScreen === previous.nearScreen ? previous : changedState(previous, { nearScreen });
  const reuse = (found: MatchList, activeIndex: number) => mappedHighlights(tr, previous, found, activeIndex);
  if (previous.activeIndex < 0) {
    return withMatches(doc, previous.query, nearScreen, previous.firstWhenNone, matches, () => (previous.firstWhenNone ? 0 : -1), reuse);
  }
  const from = tr.mapping.map(previous.matches.from(previous.activeIndex), 1);
  const to = tr.mapping.map(previous.matches.to(previous.activeIndex), -1);
  return withMatches(
    doc,
    previous.query,
    nearScreen,
    previous.firstWhenNone,
    matches,
    (found) => {
      const same = found.indexOf(from, to);
      if (same >= 0) return same;
      const after = firstAtOrAfter(found, from);
      return after >= 0 ? after : 0;
    },
    reuse,
  );
}
