// The arithmetic of drawing only part of a long document: which top-level blocks
// the editor draws (those near the viewport, those holding the selection's ends,
// the current find match) and how tall the others are taken to be. Pure, on
// documents and block indices.
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';

/** An inclusive range of top-level block indices. */
export interface BlockRange {
  first: number;
  last: number;
}

const startsByDoc = new WeakMap<ProseMirrorNode, number[]>();

/** The position where each top-level block starts, computed once per document. */
export function blockStarts(doc: ProseMirrorNode): number[] {
  let starts = startsByDoc.get(doc);
  if (!starts) {
    const found: number[] = [];
    doc.forEach((_child, offset) => found.push(offset));
    starts = found;
    startsByDoc.set(doc, starts);
  }
  return starts;
}

/** The index of the top-level block holding `pos`: the last one for the document's end, 0 before the first. */
export function blockIndexAt(starts: readonly number[], pos: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= pos) low = middle;
    else high = middle - 1;
  }
  return low;
}

/**
 * The top-level block holding `pos` (the last one at the document's end) and where it starts.
 * Resolving walks the top level without building anything, which a keystroke can afford.
 */
export function blockAt(doc: ProseMirrorNode, pos: number): { index: number; start: number } {
  const clamped = Math.max(0, Math.min(pos, doc.content.size));
  const $pos = doc.resolve(clamped);
  if ($pos.depth >= 1) return { index: $pos.index(0), start: $pos.before(1) };
  const after = $pos.index(0);
  const index = Math.max(0, Math.min(after, doc.childCount - 1));
  return { index, start: index === after ? clamped : clamped - (doc.childCount > 0 ? doc.child(index).nodeSize : 0) };
}

/** The range of blocks that `from`..`to` (block boundaries or positions inside blocks) touches. */
export function blockRangeOf(doc: ProseMirrorNode, from: number, to: number): BlockRange {
  const first = blockAt(doc, from).index;
  return { first, last: Math.max(first, blockAt(doc, Math.max(from, to - 1)).index) };
}

/** Where the block at `index` starts, given where the block at `known` starts. */
export function startOfBlock(doc: ProseMirrorNode, index: number, known: { index: number; start: number }): number {
  let pos = known.start;
  for (let at = known.index; at < index; at++) pos += doc.child(at).nodeSize;
  for (let at = known.index - 1; at >= index; at--) pos -= doc.child(at).nodeSize;
  return pos;
}

/** The positions from the start of the first block to the end of the last block of a range. */
export function rangePositions(doc: ProseMirrorNode, range: BlockRange): { from: number; to: number } {
  if (doc.childCount === 0) return { from: 0, to: 0 };
  const last = Math.min(range.last, doc.childCount - 1);
  const from = startOfBlock(doc, range.first, { index: 0, start: 0 });
  return { from, to: startOfBlock(doc, last, { index: range.first, start: from }) + doc.child(last).nodeSize };
}

/**
 * The blocks to draw: every block of the window, and each pinned block (a selection end, a
 * find match) with its neighbours, so that the caret can move on from it. Sorted, unique,
 * within `0..count-1`.
 */
export function drawnBlocks(count: number, window: BlockRange, pinned: readonly number[]): number[] {
  if (count <= 0) return [];
  const drawn = new Set<number>();
  for (let index = Math.max(0, window.first); index <= Math.min(window.last, count - 1); index++) drawn.add(index);
  for (const index of pinned) {
    for (let near = index - 1; near <= index + 1; near++) if (near >= 0 && near < count) drawn.add(near);
  }
  return [...drawn].sort((a, b) => a - b);
}

/** Lines a block without text of its own (an image, a rule, a formula) is taken to fill. */
const ATOM_LINES: Record<string, number> = { image: 12, horizontalRule: 2, blockMath: 3 };
const OTHER_ATOM_LINES = 2;
/** The gap between two blocks, in lines. */
const BLOCK_GAP_LINES = 1;

/**
 * How many lines a block roughly fills at `charsPerLine` characters per line: text wraps,
 * code keeps its own lines, a table row is as tall as its tallest cell, and containers
 * stack their children. Every top-level block of a long body is estimated when it is loaded,
 * so this walks children by index and reads the node types directly: the closures of
 * `forEach` and the node's own getters made it several times slower in the web view's engine.
 */
export function estimatedLines(node: ProseMirrorNode, charsPerLine: number): number {
  const { type, content } = node;
  const count = content.childCount;
  if (type.isTextblock) {
    // Counted from the children, without joining the block's text.
    if (type.spec.code) return codeLines(node);
    let lines = Math.max(1, Math.ceil(content.size / charsPerLine));
    for (let index = 0; index < count; index++) if (content.child(index).type.name === 'image') lines += ATOM_LINES.image;
    return lines;
  }
  if (type.isLeaf || type.spec.atom) return ATOM_LINES[type.name] ?? OTHER_ATOM_LINES;
  if (type.spec.tableRole === 'row') {
    const cellChars = Math.max(8, Math.floor(charsPerLine / Math.max(1, count)));
    let tallest = 1;
    for (let index = 0; index < count; index++) tallest = Math.max(tallest, estimatedLines(content.child(index), cellChars));
    return tallest;
  }
  let lines = 0;
  for (let index = 0; index < count; index++) lines += estimatedLines(content.child(index), charsPerLine) + (index > 0 ? BLOCK_GAP_LINES / 2 : 0);
  return Math.max(1, lines);
}

/** The lines of a code block: one more than the line breaks in its text. */
function codeLines(node: ProseMirrorNode): number {
  const { content } = node;
  let lines = 1;
  for (let index = 0; index < content.childCount; index++) {
    const text = content.child(index).text ?? '';
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) lines += 1;
  }
  return lines;
}

/** A top-level block's estimated height in pixels, the gap to the next block included. */
export function estimatedBlockHeight(node: ProseMirrorNode, charsPerLine: number, linePx: number): number {
  return (estimatedLines(node, charsPerLine) + BLOCK_GAP_LINES) * linePx;
}
