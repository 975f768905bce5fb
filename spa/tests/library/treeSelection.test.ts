import { describe, expect, it } from 'vitest';
import { EMPTY_TREE_SELECTION, nextFocusIndex, parentRowIndex, rowsInBand, treeSelectionReducer, type TreeSelectionAction } from '../../src/library/tree/treeSelection';

const rows = ['folder:f', 'doc:a', 'doc:b', 'doc:c', 'doc:d', 'doc:e'];
const run = (...actions: TreeSelectionAction[]) => actions.reduce(treeSelectionReducer, EMPTY_TREE_SELECTION);
const selected = (...actions: TreeSelectionAction[]) => [...run(...actions).selected].sort();

describe('tree selection', () => {
  it('replaces the previous Shift range and keeps the anchor', () => {
    const state = run({ type: 'select', key: 'doc:b' }, { type: 'range', key: 'doc:e', rows }, { type: 'range', key: 'doc:a', rows });
    expect([...state.selected].sort()).toEqual(['doc:a', 'doc:b']);
    expect(state.anchor).toBe('doc:b');
  });

  it('keeps toggled items outside a range when the range shrinks', () => {
    expect(
      selected({ type: 'select', key: 'doc:a' }, { type: 'toggle', key: 'doc:e' }, { type: 'range', key: 'doc:c', rows }, { type: 'range', key: 'doc:d', rows }),
    ).toEqual(['doc:a', 'doc:d', 'doc:e']);
  });

  it('toggles without touching the rest, and a range without anchor starts at the item', () => {
    expect(selected({ type: 'select', key: 'doc:a' }, { type: 'toggle', key: 'doc:c' }, { type: 'toggle', key: 'doc:a' })).toEqual(['doc:c']);
    expect(selected({ type: 'range', key: 'doc:c', rows })).toEqual(['doc:c']);
  });

  it('moves the focus with or without selecting, and extends with Shift', () => {
    const start = run({ type: 'select', key: 'doc:a' });
    expect(treeSelectionReducer(start, { type: 'focus', key: 'doc:b', rows, extend: false, select: false })).toMatchObject({ focus: 'doc:b', selected: new Set(['doc:a']) });
    expect(treeSelectionReducer(start, { type: 'focus', key: 'doc:b', rows, extend: false, select: true }).selected).toEqual(new Set(['doc:b']));
    expect(treeSelectionReducer(start, { type: 'focus', key: 'doc:c', rows, extend: true, select: true }).selected).toEqual(new Set(['doc:a', 'doc:b', 'doc:c']));
  });

  it('clears, forgets rows that went away, and adds a marquee to its base', () => {
    expect(run({ type: 'select', key: 'doc:a' }, { type: 'clear' }).selected.size).toBe(0);
    const pruned = run({ type: 'select', key: 'doc:a' }, { type: 'toggle', key: 'doc:b' }, { type: 'prune', existing: new Set(['doc:a']) });
    expect([[...pruned.selected], pruned.anchor]).toEqual([['doc:a'], null]);
    expect(selected({ type: 'marquee', base: ['doc:e'], hit: ['doc:a', 'doc:b'] })).toEqual(['doc:a', 'doc:b', 'doc:e']);
  });

  it.each([
    [3, 'ArrowDown', 4],
    [5, 'ArrowDown', 5],
    [0, 'ArrowUp', 0],
    [-1, 'ArrowUp', 5],
    [3, 'Home', 0],
    [3, 'End', 5],
  ] as const)('from row %i, %s goes to row %i', (current, key, expected) => {
    expect(nextFocusIndex(rows.length, current, key)).toBe(expected);
  });

  it('finds the nearest row above with a smaller depth, and the rows a band touches', () => {
    const depths = [0, 1, 2, 2, 1, 0];
    expect(parentRowIndex((index) => depths[index], 3)).toBe(1);
    expect(parentRowIndex((index) => depths[index], 0)).toBe(-1);
    expect(rowsInBand(10, 30, 95, 31)).toEqual({ first: 1, last: 3 });
  });
});
