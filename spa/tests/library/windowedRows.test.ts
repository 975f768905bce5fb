import { describe, expect, it } from 'vitest';
import { visibleRows } from '../../src/library/pages/useWindowedRows';

describe('visibleRows', () => {
  it.each([
    ['list at the top of the view', 10_000, 0, { first: 0, last: 30 }],
    ['list starting below the view', 10_000, 1_000, { first: 0, last: 10 }],
    ['scrolled into the middle', 10_000, -48_000, { first: 990, last: 1030 }],
    ['scrolled to the end', 10_000, -(10_000 * 48 - 960), { first: 9970, last: 10_000 }],
    ['a list shorter than the view', 3, 0, { first: 0, last: 3 }],
    ['an empty list', 0, 0, { first: 0, last: 0 }],
  ])('%s', (_name, count, top, expected) => {
    expect(visibleRows(count, 48, top, 960)).toEqual(expected);
  });
});
