// Which rows of a long line diff to mount. A diff can hold thousands of rows
// of wrapped text; mounting them all costs hundreds of milliseconds of layout
// for a view that shows a few dozen. Rows are grouped in fixed chunks; a chunk
// is mounted while it is in or near the view and otherwise stands as empty
// space of its last measured height (an estimate from its text until then).

import type { DiffRow } from './lineDiff';

export const CHUNK_ROWS = 40;

export interface RowMetrics {
  /** Height of one line of row text, px. */
  lineHeight: number;
  /** Characters of row text that fit on one line. */
  columns: number;
  /** Height of an "omitted" row, px. */
  omittedHeight: number;
}

export function chunkCount(rowCount: number): number {
  return Math.ceil(rowCount / CHUNK_ROWS);
}

/** The estimated height of chunk `index`: each row wraps its text at `columns` characters. */
export function estimateChunkHeight(rows: readonly DiffRow[], index: number, metrics: RowMetrics): number {
  const columns = Math.max(1, metrics.columns);
  let height = 0;
  const end = Math.min(rows.length, (index + 1) * CHUNK_ROWS);
  for (let i = index * CHUNK_ROWS; i < end; i += 1) {
    const row = rows[i];
    height += row.kind === 'omitted' ? metrics.omittedHeight : Math.max(1, Math.ceil(row.text.length / columns)) * metrics.lineHeight;
  }
  return height;
}

export interface ChunkWindow {
  /** First and one past the last mounted chunk. */
  first: number;
  last: number;
  /** Space standing for the chunks before `first` and from `last` on, px. */
  before: number;
  after: number;
}

/**
 * The chunks that meet the view from `top` (px into the rows) over `height`
 * px, widened by `overscan` px on both sides.
 */
export function chunkWindow(heights: readonly number[], top: number, height: number, overscan: number): ChunkWindow {
  const from = top - overscan;
  const to = top + height + overscan;
  let offset = 0;
  let first = 0;
  while (first < heights.length - 1 && offset + heights[first] <= from) offset += heights[first++];
  const before = offset;
  let last = first;
  while (last < heights.length && (last === first || offset < to)) offset += heights[last++];
  let after = 0;
  for (let i = last; i < heights.length; i += 1) after += heights[i];
  return { first, last: Math.min(last, heights.length), before, after };
}
