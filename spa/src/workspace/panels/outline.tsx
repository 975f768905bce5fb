import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { AddMarkStep, RemoveMarkStep, ReplaceAroundStep, ReplaceStep } from '@tiptap/pm/transform';
import { PanelRightClose } from 'lucide-react';
import { memo, useCallback, useEffect, useRef, useState } from 'react';
import { afterNextPaint } from '../../editor/idle';
import { BatchStepMap } from '../../editor/search/batchStepMap';
import { useI18n } from '../../frame/i18n/I18nProvider';

export interface OutlineEntry {
  level: number;
  text: string;
  pos: number;
}

const INDENT_REM = [0.5, 1.25, 2, 2.75, 3.5, 4];

type HeadingPart = Omit<OutlineEntry, 'pos'> & { offset: number };

const NO_HEADINGS: readonly HeadingPart[] = [];

/**
 * The non-empty headings inside each top-level block, by node: nodes are immutable, so a
 * keystroke in one block leaves every other block's answer cached and the walk stays at the
 * top level of a long body.
 */
const headingsByBlock = new WeakMap<ProseMirrorNode, readonly HeadingPart[]>();

function headingPart(node: ProseMirrorNode, offset: number): HeadingPart | null {
  const text = node.textContent.trim();
  return text ? { level: Math.min(6, Math.max(1, Number(node.attrs.level) || 1)), text, offset } : null;
}

function headingsIn(block: ProseMirrorNode): readonly HeadingPart[] {
  // Prose is answered without the cache: a replace-all makes thousands of new paragraphs.
  if (block.isTextblock && block.type.name !== 'heading') return NO_HEADINGS;
  let parts = headingsByBlock.get(block);
  if (parts) return parts;
  if (block.type.name === 'heading') {
    const part = headingPart(block, 0);
    parts = part ? [part] : NO_HEADINGS;
  } else {
    const found: HeadingPart[] = [];
    block.descendants((node, pos) => {
      // Text blocks hold no headings: their inline content is never walked.
      if (node.type.name !== 'heading') return !node.isTextblock && !node.isAtom;
      const part = headingPart(node, pos + 1);
      if (part) found.push(part);
      return false;
    });
    parts = found.length > 0 ? found : NO_HEADINGS;
  }
  headingsByBlock.set(block, parts);
  return parts;
}

/** The non-empty headings of a document, in order. */
export function readOutline(doc: ProseMirrorNode): OutlineEntry[] {
  const entries: OutlineEntry[] = [];
  doc.forEach((block, blockPos) => {
    for (const { level, text, offset } of headingsIn(block)) entries.push({ level, text, pos: blockPos + offset });
  });
  return entries;
}

/** The non-empty headings of the editor's document, in order. */
export function collectOutline(editor: Editor | null): OutlineEntry[] {
  return !editor || editor.isDestroyed ? [] : readOutline(editor.state.doc);
}

/**
 * The next outline, keeping the current entry objects where level and text are unchanged.
 * Typing anywhere moves the position of every heading after it, so positions are brought up
 * to date in those kept entries rather than making a new outline: the page (and every row)
 * renders again only when a heading itself changed. Answers `current` when nothing but
 * positions moved.
 */
export function mergeOutline(current: OutlineEntry[], next: OutlineEntry[]): OutlineEntry[] {
  const kept = next.map((entry, index) => {
    const previous = current[index];
    if (!previous || previous.level !== entry.level || previous.text !== entry.text) return entry;
    previous.pos = entry.pos;
    return previous;
  });
  return kept.length === current.length && kept.every((entry, index) => entry === current[index]) ? current : kept;
}

/** Steps whose maps say where they changed the document; marks change no heading's text. */
const MAPPED_STEPS = [ReplaceStep, ReplaceAroundStep, AddMarkStep, RemoveMarkStep];

/** The most top-level blocks a change may span and still be read alone. */
const MOST_BLOCKS_READ_AGAIN = 64;

/**
 * The range of the changed document that holds everything the transaction's steps replaced
 * (empty when they replaced nothing); null when a step may have changed a node elsewhere, as a
 * change of attributes does.
 */
function changedRange(tr: Transaction): { from: number; to: number } | null {
  // A transaction of many steps (a replace-all) mostly spans too many blocks: it is read in full.
  if (tr.steps.length > MOST_BLOCKS_READ_AGAIN) return null;
  let from = -1;
  let to = -1;
  for (let index = 0; index < tr.steps.length; index++) {
    const step = tr.steps[index];
    if (!MAPPED_STEPS.some((kind) => step instanceof kind)) return null;
    const map = tr.mapping.maps[index];
    if (from >= 0) {
      from = map.map(from, -1);
      to = map.map(to, 1);
    }
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      from = from < 0 ? newStart : Math.min(from, newStart);
      to = Math.max(to, newEnd);
    });
  }
  return from < 0 ? { from: 0, to: 0 } : { from, to };
}

/** The index of the first entry at or after `pos`. */
function firstEntryFrom(outline: readonly OutlineEntry[], pos: number): number {
  let low = 0;
  let high = outline.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (outline[middle].pos < pos) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * The outline after a replace-all (one step of many replacements), given `outline` before it:
 * only the top-level blocks holding a replacement are read again, and the headings between
 * them move as the replacements before them moved them. A replacement starting or ending
 * between two blocks counts as touching both, so that each stretch of blocks read again is
 * bounded by positions no replacement reaches. As `followOutline` answers.
 */
function followReplacements(outline: OutlineEntry[], tr: Transaction, map: BatchStepMap): OutlineEntry[] {
  const before = tr.before;
  const after = tr.doc;
  const next: OutlineEntry[] = [];
  /** The first entry of `outline` not yet carried over. */
  let entry = 0;
  /** How much the stretches so far grew the document, and how many blocks they added. */
  let moved = 0;
  let blocksAdded = 0;
  /** The stretch being gathered, in `before`: its first and last block, where it starts and ends, and how much it grew. */
  let first = -1;
  let last = -1;
  let start = 0;
  let end = 0;
  let grown = 0;
  const carryUpTo = (pos: number) => {
    for (; entry < outline.length && outline[entry].pos < pos; entry++) {
      const { level, text } = outline[entry];
      next.push({ level, text, pos: outline[entry].pos + moved });
    }
  };
  const readStretch = () => {
    carryUpTo(start);
    while (entry < outline.length && outline[entry].pos < end) entry++;
    let index = first + blocksAdded;
    for (let pos = start + moved, stretchEnd = end + moved + grown; pos < stretchEnd; index++) {
      const block = after.child(index);
      for (const { level, text, offset } of headingsIn(block)) next.push({ level, text, pos: pos + offset });
      pos += block.nodeSize;
    }
    blocksAdded = index - last - 1;
    moved += grown;
  };
  // One walk forward over `before`'s blocks: the replacements come in order.
  let cursor = 0;
  let cursorStart = 0;
  map.forEachReplacement((from, oldSize, newSize) => {
    const to = from + oldSize;
    // The block holding `from`, or ending there.
    while (cursor < before.childCount - 1 && cursorStart + before.child(cursor).nodeSize < from) cursorStart += before.child(cursor++).nodeSize;
    const firstBlock = cursor;
    const blockStart = cursorStart;
    // The block holding the replacement's end, or starting there.
    let blockEnd = cursorStart + before.child(cursor).nodeSize;
    while (cursor < before.childCount - 1 && blockEnd <= to) {
      cursorStart = blockEnd;
      blockEnd += before.child(++cursor).nodeSize;
    }
    const lastBlock = cursor;
    if (first >= 0 && firstBlock <= last) {
      last = lastBlock;
      end = blockEnd;
      grown += newSize - oldSize;
      return;
    }
    if (first >= 0) readStretch();
    first = firstBlock;
    last = lastBlock;
    start = blockStart;
    end = blockEnd;
    grown = newSize - oldSize;
  });
  if (first >= 0) readStretch();
  carryUpTo(Infinity);
  return mergeOutline(outline, next);
}

/** The map of a transaction that is one step of many replacements, as a replace-all and its undo are; null otherwise. */
function replacementBatch(tr: Transaction): BatchStepMap | null {
  const only = tr.steps.length === 1 ? tr.mapping.maps[0] : null;
  return only instanceof BatchStepMap ? only : null;
}

/**
 * The outline of `tr.doc`, given `outline`, the outline of `tr.before`: only the top-level
 * blocks the transaction changed are read again, and the headings after them move as it moved
 * them. Answers `outline` itself (its entries' positions brought up to date) when no heading's
 * level or text changed, and null when the change is too wide or of a kind whose extent the
 * steps do not tell, which needs the document read again.
 */
export function followOutline(outline: OutlineEntry[], tr: Transaction): OutlineEntry[] | null {
  const batch = replacementBatch(tr);
  if (batch) return followReplacements(outline, tr, batch);
  const range = changedRange(tr);
  if (!range) return null;
  const doc = tr.doc;
  const moved = doc.content.size - tr.before.content.size;
  if (range.from === range.to && moved === 0) return outline;
  // Widen the range to whole top-level blocks: everything before it is as it was, everything
  // after it is as it was, `moved` further on.
  const $from = doc.resolve(range.from);
  const start = $from.depth > 0 ? $from.before(1) : range.from;
  const $to = doc.resolve(range.to);
  const end = $to.depth > 0 ? $to.after(1) : range.to;
  const read: OutlineEntry[] = [];
  let blocks = 0;
  for (let index = $from.index(0), blockPos = start; blockPos < end; index++) {
    if (++blocks > MOST_BLOCKS_READ_AGAIN) return null;
    const block = doc.child(index);
    for (const { level, text, offset } of headingsIn(block)) read.push({ level, text, pos: blockPos + offset });
    blockPos += block.nodeSize;
  }
  const first = firstEntryFrom(outline, start);
  const after = firstEntryFrom(outline, end - moved);
  const unchanged = after - first === read.length && read.every(({ level, text }, index) => outline[first + index].level === level && outline[first + index].text === text);
  if (unchanged) {
    read.forEach(({ pos }, index) => (outline[first + index].pos = pos));
    for (let index = after; index < outline.length; index++) outline[index].pos += moved;
    return outline;
  }
  // The entries after the change are copied rather than moved: keeping entries by place may give
  // an old entry another entry's place.
  const shifted = outline.slice(after).map(({ level, text, pos }) => ({ level, text, pos: pos + moved }));
  return mergeOutline(outline, [...outline.slice(0, first), ...read, ...shifted]);
}

/** The outline of the editor's document, kept up to date on every update. */
export function useDocumentOutline(editor: Editor | null): OutlineEntry[] {
  const [outline, setOutline] = useState<OutlineEntry[]>(() => collectOutline(editor));
  const shown = useRef(outline);
  shown.current = outline;
  useEffect(() => {
    /** The document the shown outline was read from. */
    let read: ProseMirrorNode | null = null;
    const refresh = () => {
      const next = mergeOutline(shown.current, collectOutline(editor));
      read = editor && !editor.isDestroyed ? editor.state.doc : null;
      if (next !== shown.current) setOutline((shown.current = next));
    };
    // An edit reads again only the blocks it changed: no pass over the body's blocks.
    const followNow = (transaction: Transaction) => {
      const current = transaction.before === read && transaction.doc === editor?.state.doc;
      const next = current ? followOutline(shown.current, transaction) : null;
      if (!next) return refresh();
      read = transaction.doc;
      if (next !== shown.current) setOutline((shown.current = next));
    };
    /** Cancels the outline's upkeep still waiting for a replace-all to be painted. */
    let cancelWaiting: (() => void) | null = null;
    // A replace-all (or its undo) changes thousands of blocks: the outline follows once the frame
    // after the change was painted, so that no part of it comes before the change is on screen.
    // Edits made meanwhile are taken in then, the document read again as a whole when there were any.
    const follow = ({ transaction }: { transaction: Transaction }) => {
      if (cancelWaiting) return;
      if (!replacementBatch(transaction)) return followNow(transaction);
      cancelWaiting = afterNextPaint(() => {
        cancelWaiting = null;
        followNow(transaction);
      });
    };
    if (!editor) {
      refresh();
      return;
    }
    // An empty outline (the page's first) is filled once the body is on screen: listing a long
    // body's thousands of headings would hold back its first paint. One showing another
    // document's headings is replaced at once.
    let cancelFirstRead = () => {};
    if (shown.current.length === 0) cancelFirstRead = afterNextPaint(refresh);
    else refresh();
    editor.on('update', follow);
    return () => {
      cancelFirstRead();
      cancelWaiting?.();
      editor.off('update', follow);
    };
  }, [editor]);
  return outline;
}

/** Puts the cursor into the heading and scrolls it to the top of the view. */
export function jumpToHeading(editor: Editor, pos: number): void {
  if (editor.isDestroyed) return;
  editor.chain().focus(undefined, { scrollIntoView: false }).setTextSelection(pos + 1).run();
  requestAnimationFrame(() => {
    if (editor.isDestroyed) return;
    const element = editor.view.nodeDOM(pos);
    if (element instanceof HTMLElement) element.scrollIntoView({ block: 'start' });
  });
}

/** One heading's button; kept entries keep their row from rendering again. */
const OutlineRow = memo(function OutlineRow({ entry, onJump }: { entry: OutlineEntry; onJump: (entry: OutlineEntry) => void }) {
  return (
    <button
      type="button"
      data-vantrel-outline-level={entry.level}
      title={entry.text}
      className={`block w-full truncate py-1 pr-2 text-left text-sm hover:bg-neutral-100 dark:hover:bg-neutral-800 ${entry.level === 1 ? 'font-medium' : ''}`}
      style={{ paddingLeft: `${INDENT_REM[entry.level - 1]}rem` }}
      onClick={() => onJump(entry)}
    >
      {entry.text}
    </button>
  );
});

export function OutlinePanel({ outline, onJump, onCollapse }: { outline: OutlineEntry[]; onJump: (pos: number) => void; onCollapse: () => void }) {
  const texts = useI18n().t.editor;
  const latestJump = useRef(onJump);
  latestJump.current = onJump;
  // The entry's position is read at the click: it follows edits without a render.
  const jumpTo = useCallback((entry: OutlineEntry) => latestJump.current(entry.pos), []);
  return (
    <nav className="vt-outline-panel flex min-h-0 flex-1 flex-col" aria-label={texts.outlinePanel}>
      <div className="flex items-center justify-between px-3 py-2 text-xs font-semibold uppercase tracking-wide text-neutral-500">
        <span>{texts.outlinePanel}</span>
        <button type="button" className="rounded p-1 hover:bg-neutral-100 dark:hover:bg-neutral-800" aria-label={texts.collapsePanel} title={texts.collapsePanel} onClick={onCollapse}>
          <PanelRightClose aria-hidden="true" className="h-4 w-4" />
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto pb-4">
        {outline.length === 0 ? (
          <p className="px-3 py-2 text-sm text-neutral-500">{texts.emptyOutline}</p>
        ) : (
          // Rows are keyed by place: positions shift with every keystroke above them.
          outline.map((entry, index) => <OutlineRow key={index} entry={entry} onJump={jumpTo} />)
        )}
      </div>
    </nav>
  );
}

/**
 * The outline panel of an editor's document. It holds the outline itself, so that an edited
 * heading renders the panel again, not the page around it.
 */
export function EditorOutlinePanel({ editor, onJump, onCollapse }: { editor: Editor | null; onJump: (pos: number) => void; onCollapse: () => void }) {
  return <OutlinePanel outline={useDocumentOutline(editor)} onJump={onJump} onCollapse={onCollapse} />;
}
