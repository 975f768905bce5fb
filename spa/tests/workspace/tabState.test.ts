import { describe, expect, it } from 'vitest';
import {
  activateTab,
  closeTab,
  closeTabs,
  reconcileTabs,
  restoreClosedTabs,
  restoreTabs,
  tabsToClose,
  type EditorTabsState,
  type TabCloseScope,
} from '../../src/workspace/tabState';

const state = (openTabs: string[], liveIds: string[], activeDocId: string | null): EditorTabsState => ({ openTabs, liveIds, activeDocId });

describe('activateTab', () => {
  it('evicts the least recent pane when a fourth document opens, keeping its tab', () => {
    const before = state(['a', 'b', 'c'], ['c', 'b', 'a'], 'c');
    const { next, evicted } = activateTab(before, 'd');
    expect(next).toEqual(state(['a', 'b', 'c', 'd'], ['d', 'c', 'b'], 'd'));
    expect(evicted).toEqual(['a']);
    expect(before.liveIds).toEqual(['c', 'b', 'a']);
  });

  it('moves a live tab to the front without evicting or reordering tabs', () => {
    const { next, evicted } = activateTab(state(['a', 'b', 'c'], ['c', 'b', 'a'], 'c'), 'a');
    expect(next).toEqual(state(['a', 'b', 'c'], ['a', 'c', 'b'], 'a'));
    expect(evicted).toEqual([]);
  });
});

describe('closeTab', () => {
  it.each([
    ['the active middle tab activates the one now at its place', 'b', 'c', ['a', 'c']],
    ['the active last tab activates the one before it', 'c', 'b', ['a', 'b']],
  ])('%s', (_name, closing, active, tabs) => {
    const start = state(['a', 'b', 'c'], [closing], closing);
    const { next } = closeTab(start, closing);
    expect(next.openTabs).toEqual(tabs);
    expect(next.activeDocId).toBe(active);
    expect(next.liveIds[0]).toBe(active);
  });

  it('leaves the active tab alone when another closes, and ignores an id that is not open', () => {
    const start = state(['a', 'b'], ['b', 'a'], 'b');
    expect(closeTab(start, 'a').next).toEqual(state(['b'], ['b'], 'b'));
    expect(closeTab(start, 'x').next).toBe(start);
  });

  it('leaves no active tab after the last one closes', () => {
    expect(closeTab(state(['a'], ['a'], 'a'), 'a').next).toEqual(state([], [], null));
  });
});

describe('closeTabs', () => {
  it.each([
    ['the first remaining tab to the right', ['b', 'c'], 'd'],
    ['else the nearest remaining tab to the left', ['c', 'd'], 'b'],
    ['else none', ['a', 'b', 'c', 'd'], null],
  ])('activates %s', (_name, closing, active) => {
    const next = closeTabs(state(['a', 'b', 'c', 'd'], ['c'], 'c'), closing);
    expect(next.activeDocId).toBe(active);
    expect(next.liveIds).toEqual(active ? [active] : []);
  });
});

describe('tabsToClose', () => {
  const tabs = ['a', 'b', 'c', 'd'];
  it.each<[TabCloseScope, string | null, string[]]>([
    ['all', 'b', ['a', 'b', 'c', 'd']],
    ['current', 'b', ['b']],
    ['others', 'b', ['a', 'c', 'd']],
    ['left', 'b', ['a']],
    ['right', 'b', ['c', 'd']],
    ['left', 'a', []],
    ['right', 'd', []],
    ['all', 'x', ['a', 'b', 'c', 'd']],
    ['current', 'x', []],
    ['others', 'x', []],
    ['left', null, []],
    ['right', 'x', []],
  ])('%s around %s', (which, current, expected) => {
    expect(tabsToClose(tabs, current, which)).toEqual(expected);
  });
});

describe('restoreTabs', () => {
  it.each([
    ['the preferred tab when open', ['a', 'b'], 'b', 'b'],
    ['the first tab for an unknown preference', ['a', 'b'], 'x', 'a'],
    ['nothing for no tabs', [], 'x', null],
  ])('activates %s', (_name, tabs, preferred, active) => {
    expect(restoreTabs(tabs, preferred)).toEqual(state(tabs, active ? [active] : [], active));
  });

  it('adds the route document after the restored tabs (A, B active B, route C)', () => {
    const { next } = activateTab(restoreTabs(['a', 'b'], 'c'), 'c');
    expect(next).toEqual(state(['a', 'b', 'c'], ['c', 'a'], 'c'));
  });
});

describe('reconcileTabs', () => {
  it('closes tabs of documents deleted elsewhere unless they hold unsaved edits', () => {
    const start = state(['a', 'b', 'c'], ['a', 'b'], 'a');
    const gone = reconcileTabs(start, new Set(['b', 'c']), new Set());
    expect(gone.removed).toEqual(['a']);
    expect(gone.next).toEqual(state(['b', 'c'], ['b'], 'b'));
    const kept = reconcileTabs(start, new Set(['b', 'c']), new Set(['a']));
    expect(kept.removed).toEqual([]);
    expect(kept.next).toBe(start);
  });
});

describe('restoreClosedTabs', () => {
  it('brings back only documents that still exist, in their old order, around tabs opened since', () => {
    const before = state(['a', 'b', 'c', 'd'], ['c', 'b', 'a'], 'c');
    const current = state(['b', 'e'], ['e', 'b'], 'e');
    const { next } = restoreClosedTabs(current, before, ['a', 'c', 'd'], new Set(['a', 'b', 'c', 'e']));
    expect(next.openTabs).toEqual(['a', 'b', 'c', 'e']);
    expect(next.activeDocId).toBe('c');
    expect(next.liveIds).toEqual(['c', 'e', 'b']);
  });

  it('keeps the current active tab when the old one is gone', () => {
    const before = state(['a', 'b'], ['a'], 'a');
    const { next } = restoreClosedTabs(state(['b'], ['b'], 'b'), before, ['a'], new Set(['b']));
    expect(next).toEqual(state(['b'], ['b'], 'b'));
  });
});
