// The tree's selection as a reducer over row keys: clicks, toggles, ranges,
// keyboard focus and the marquee. Rows are the visible row keys in order.

export interface TreeSelection {
  selected: ReadonlySet<string>;
  anchor: string | null;
  /** Keys the last range added, which the next range replaces. */
  range: readonly string[];
  focus: string | null;
}

export const EMPTY_TREE_SELECTION: TreeSelection = { selected: new Set(), anchor: null, range: [], focus: null };

export type TreeSelectionAction =
  | { type: 'select'; key: string }
  | { type: 'toggle'; key: string }
  | { type: 'range'; key: string; rows: readonly string[] }
  | { type: 'focus'; key: string; rows: readonly string[]; extend: boolean; select: boolean }
  | { type: 'marquee'; base: readonly string[]; hit: readonly string[] }
  | { type: 'clear' }
  | { type: 'prune'; existing: ReadonlySet<string> };

function range(state: TreeSelection, key: string, rows: readonly string[]): TreeSelection {
  const anchor = state.anchor !== null && rows.includes(state.anchor) ? state.anchor : key;
  const from = rows.indexOf(anchor);
  const to = rows.indexOf(key);
  if (to < 0) return state;
  const selected = new Set(state.selected);
  for (const previous of state.range) selected.delete(previous);
  const added: string[] = [];
  for (let index = Math.min(from, to); index <= Math.max(from, to); index++) {
    if (selected.has(rows[index])) continue;
    selected.add(rows[index]);
    added.push(rows[index]);
  }
  return { selected, anchor, range: added, focus: key };
}

export function treeSelectionReducer(state: TreeSelection, action: TreeSelectionAction): TreeSelection {
  switch (action.type) {
    case 'select':
      return { selected: new Set([action.key]), anchor: action.key, range: [], focus: action.key };
    case 'toggle': {
      const selected = new Set(state.selected);
      if (!selected.delete(action.key)) selected.add(action.key);
      return { selected, anchor: action.key, range: [], focus: action.key };
    }
    case 'range':
      return range(state, action.key, action.rows);
    case 'focus':
      if (action.extend) return range(state, action.key, action.rows);
      if (action.select) return { selected: new Set([action.key]), anchor: action.key, range: [], focus: action.key };
      return { ...state, focus: action.key };
    case 'marquee':
      return { selected: new Set([...action.base, ...action.hit]), anchor: state.anchor, range: [], focus: state.focus };
    case 'clear':
      return state.selected.size === 0 && state.anchor === null ? state : { ...EMPTY_TREE_SELECTION, focus: state.focus };
    case 'prune': {
      const gone = [...state.selected].filter((key) => !action.existing.has(key));
      const anchorGone = state.anchor !== null && !action.existing.has(state.anchor);
      const focusGone = state.focus !== null && !action.existing.has(state.focus);
      if (gone.length === 0 && !anchorGone && !focusGone) return state;
      return {
        selected: new Set([...state.selected].filter((key) => action.existing.has(key))),
        anchor: anchorGone ? null : state.anchor,
        range: state.range.filter((key) => action.existing.has(key)),
        focus: focusGone ? null : state.focus,
      };
    }
  }
}

export type TreeNavigationKey = 'ArrowDown' | 'ArrowUp' | 'Home' | 'End';

/** The row the focus moves to; from no focus, Down and Home go to the first row, Up and End to the last. */
export function nextFocusIndex(count: number, current: number, key: TreeNavigationKey): number {
  if (count === 0) return -1;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  if (current < 0) return key === 'ArrowDown' ? 0 : count - 1;
  return key === 'ArrowDown' ? Math.min(count - 1, current + 1) : Math.max(0, current - 1);
}

/** The index of the nearest row above with a smaller depth (Left on a row that cannot collapse), or -1. */
export function parentRowIndex(depths: (index: number) => number, current: number): number {
  const depth = depths(current);
  for (let index = current - 1; index >= 0; index--) if (depths(index) < depth) return index;
  return -1;
}

/** The rows of fixed height `rowHeight` that a band from `top` to `bottom` (content coordinates) touches. */
export function rowsInBand(count: number, rowHeight: number, top: number, bottom: number): { first: number; last: number } {
  const low = Math.min(top, bottom);
  const high = Math.max(top, bottom);
  const first = Math.max(0, Math.floor(low / rowHeight));
  const last = Math.min(count - 1, Math.ceil(high / rowHeight) - 1);
  return { first, last };
}
