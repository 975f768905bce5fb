import { describe, expect, it } from 'vitest';

import { hiddenNavItems, shouldCollapseBrand, type NavItemKey } from '../../src/frame/layout/navFolding';
import { isLocalModeRoute, matchesRoute, pageWidth } from '../../src/frame/routes/routeMatching';
import { storageUsageLevel } from '../../src/frame/ui/storageUsageLevel';
import { DESKTOP_UPDATE_CHECK_EVENT, requestDesktopUpdateCheck, takeManualUpdateCheck } from '../../src/frame/updates/updateCheck';

describe('matchesRoute', () => {
  it.each([
    ['/editor', '/editor', true],
    ['/editor/', '/editor', true],
    ['/editor/abc', '/editor', true],
    ['/editorx', '/editor', false],
    ['/', '/', true],
    ['', '/', true],
    ['//', '/', true],
    ['/documents', '/', false],
    ['/mcp/activity/7', '/mcp/activity', true],
    ['/mcp', '/mcp/activity', false],
  ])('%j under %j -> %s', (path, prefix, expected) => {
    expect(matchesRoute(path, prefix)).toBe(expected);
  });
});

describe('pageWidth', () => {
  it.each([
    ['/editor/abc', 'full'],
    ['/settings', '7xl'],
    ['/mcp/activity', '5xl'],
    ['/mcp/other', '6xl'],
    ['/share/tok', '3xl'],
    ['/docs/mcp', '6xl'],
    ['/terms', '5xl'],
    ['/', '6xl'],
    ['/space', '6xl'],
  ])('%s -> %s', (path, expected) => {
    expect(pageWidth(path)).toBe(expected);
  });
});

describe('isLocalModeRoute', () => {
  it.each([
    ['/', true],
    ['/documents', true],
    ['/editor/x', true],
    ['/docs/mcp', true],
    ['/trash', true],
    ['/settings', false],
    ['/repositories', false],
    ['/admin', false],
    ['/spaces', false],
  ])('%s -> %s', (path, expected) => {
    expect(isLocalModeRoute(path)).toBe(expected);
  });
});

describe('hiddenNavItems', () => {
  const items: NavItemKey[] = ['editor', 'space', 'hub', 'download', 'docs'];
  const widths = { editor: 50, space: 70, hub: 120, download: 80, docs: 40 };
  const moreWidth = 45;
  // Rows: all five 440; without download 405 (280 + More 45 + 4 gaps); then 345, 205, 115, 45.
  it.each<[number, NavItemKey[]]>([
    [440, []],
    [439.6, []],
    [439, ['download']],
    [405, ['download']],
    [404, ['download', 'docs']],
    [345, ['download', 'docs']],
    [344, ['download', 'docs', 'hub']],
    [204, ['download', 'docs', 'hub', 'space']],
    [114, ['download', 'docs', 'hub', 'space', 'editor']],
    [0, ['download', 'docs', 'hub', 'space', 'editor']],
  ])('available %s hides %j', (available, expected) => {
    expect([...hiddenNavItems({ items, widths, moreWidth, available }, new Set())]).toEqual(expected);
  });

  it('folds only the items the screen offers (local mode: editor, space, hub)', () => {
    const local: NavItemKey[] = ['editor', 'space', 'hub'];
    expect([...hiddenNavItems({ items: local, widths, moreWidth, available: 210 }, new Set())]).toEqual(['hub']);
  });

  it('hands back the previous set when the members are the same', () => {
    const previous = new Set<NavItemKey>(['docs', 'download']);
    expect(hiddenNavItems({ items, widths, moreWidth, available: 400 }, previous)).toBe(previous);
    expect(hiddenNavItems({ items, widths, moreWidth, available: 300 }, previous)).not.toBe(previous);
  });
});

describe('shouldCollapseBrand', () => {
  const base = {
    rowPadding: 32,
    rowInnerWidth: 600,
    columnGap: 12,
    brandLinkWidth: 140,
    brandTextWidth: 80,
    rightClusterWidth: 300,
    moreWidth: 45,
    navDisplayed: true,
    collapsed: false,
  };
  it.each([
    ['fits', {}, false],
    ['right cluster too wide', { rightClusterWidth: 400 }, true],
    ['collapsed measures the text back in', { collapsed: true, brandLinkWidth: 60 }, false],
    ['collapsed and still short', { collapsed: true, brandLinkWidth: 60, rowInnerWidth: 550 }, true],
    ['navigation hidden on a phone', { rightClusterWidth: 410, navDisplayed: false }, false],
  ])('%s', (_name, change, expected) => {
    expect(shouldCollapseBrand({ ...base, ...change })).toBe(expected);
  });
});

describe('storageUsageLevel', () => {
  it.each([
    [0, 1000, 'normal'],
    [799, 1000, 'normal'],
    [800, 1000, 'near'],
    [999, 1000, 'near'],
    [1000, 1000, 'full'],
    [1500, 1000, 'full'],
    [0, 0, 'full'],
  ])('%s of %s -> %s', (used, quota, expected) => {
    expect(storageUsageLevel(used, quota)).toBe(expected);
  });
});

describe('requestDesktopUpdateCheck', () => {
  it('raises the event and leaves a flag for an updater that mounts later, taken once', () => {
    let events = 0;
    const count = () => (events += 1);
    window.addEventListener(DESKTOP_UPDATE_CHECK_EVENT, count);
    requestDesktopUpdateCheck();
    window.removeEventListener(DESKTOP_UPDATE_CHECK_EVENT, count);
    expect(events).toBe(1);
    expect(takeManualUpdateCheck()).toBe(true);
    expect(takeManualUpdateCheck()).toBe(false);
  });
});
