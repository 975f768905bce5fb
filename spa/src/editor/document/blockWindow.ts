// The arithmetic of laying out only part of a long document: top-level blocks
// have heights (measured once shown, estimated before), blocks out of the window
// are replaced by spacers of their summed heights, and which blocks to show
// follows from the scroll offset. Everything here is pure, on arrays of heights.

/** An inclusive range of block indices. */
export interface BlockRange {
  first: number;
  last: number;
}

/** The top of each block and, at the end, the total height: `tops[i + 1] - tops[i]` is block i's height. */
export function blockTops(heights: ArrayLike<number>): Float64Array {
  const tops = new Float64Array(heights.length + 1);
  for (let index = 0; index < heights.length; index++) tops[index + 1] = tops[index] + heights[index];
  return tops;
}

/** The block holding the offset, clamped to the first and last block; -1 without blocks. */
export function blockAtOffset(tops: Float64Array, offset: number): number {
  const count = tops.length - 1;
  if (count <= 0) return -1;
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (tops[middle] <= offset) low = middle;
    else high = middle - 1;
  }
  return low;
}

/**
 * The blocks to lay out for a viewport from `top` to `bottom` (content offsets): those it
 * overlaps and those within `margin` of it, at most `limit` blocks, kept around the viewport.
 */
export function windowAround(tops: Float64Array, top: number, bottom: number, margin: number, limit: number): BlockRange | null {
  if (tops.length <= 1) return null;
  let first = blockAtOffset(tops, top - margin);
  let last = blockAtOffset(tops, bottom + margin);
  if (last - first + 1 > limit) {
    // Blocks of almost no estimated height can crowd a region: the viewport's own blocks come first.
    const inView = blockAtOffset(tops, top);
    first = Math.max(first, inView - (limit >> 2));
    last = Math.min(last, first + limit - 1);
  }
  return { first, last };
}

/** The runs of blocks not shown, given the shown indices in ascending order. */
export function hiddenRuns(count: number, shown: readonly number[]): BlockRange[] {
  const runs: BlockRange[] = [];
  let next = 0;
  for (const index of shown) {
    if (index > next) runs.push({ first: next, last: index - 1 });
    next = Math.max(next, index + 1);
  }
  if (next < count) runs.push({ first: next, last: count - 1 });
  return runs;
}

/**
 * Takes a shown block's surprise (its real height minus the height its spacer gave it) out of
 * hidden blocks, nearest first, so that what lies beyond them stays where it was. A block gives
 * up height down to its floor; a block that turned out smaller adds the difference to the nearest.
 * Answers the new heights of the blocks it changed and the part it could not place.
 */
export function absorbSurprise(
  heights: readonly number[],
  floors: readonly number[],
  surprise: number,
): { heights: number[]; leftover: number } {
  const next = [...heights];
  if (surprise < 0) {
    if (next.length === 0) return { heights: next, leftover: surprise };
    next[0] -= surprise;
    return { heights: next, leftover: 0 };
  }
  let left = surprise;
  for (let index = 0; index < next.length && left > 0; index++) {
    const taken = Math.min(left, Math.max(0, next[index] - floors[index]));
    next[index] -= taken;
    left -= taken;
  }
  return { heights: next, leftover: left };
}
