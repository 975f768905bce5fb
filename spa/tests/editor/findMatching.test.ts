import { describe, expect, it } from 'vitest';
import { isFindShortcut, isReplaceShortcut, type ShortcutKeyEvent } from '../../src/editor/search/findShortcuts';
import { findTextMatches, wrapMatchIndex } from '../../src/editor/search/findTextMatches';

describe('findTextMatches', () => {
  it.each([
    ['a NUL in the query finds nothing', 'a\0b a\0b', 'a\0b', undefined, false, []],
    ['an empty query finds nothing', 'abc', '', undefined, false, []],
    ['a limit of 0 finds nothing', 'aaa', 'a', 0, false, []],
    ['a negative limit finds nothing', 'aaa', 'a', -1, false, []],
    ['overlapping "aa" in "aaaa" gives 3', 'aaaa', 'aa', undefined, true, [[0, 2], [1, 3], [2, 4]]],
    ['without overlapping "aa" in "aaaa" gives 2', 'aaaa', 'aa', undefined, false, [[0, 2], [2, 4]]],
    ['matching ignores case', 'Word word WORD', 'word', undefined, false, [[0, 4], [5, 9], [10, 14]]],
    ['regular expression characters are literal', 'a.b axb (x)', '.', undefined, false, [[1, 2]]],
    ['brackets and slashes are literal', 'f(x) [y] a/b c\\d', '(x) [y] a/b c\\d', undefined, false, [[1, 16]]],
    ['the limit stops the search', 'aaaaa', 'a', 2, false, [[0, 1], [1, 2]]],
    ['offsets count UTF-16 units', '😀x😀x', 'x', undefined, false, [[2, 3], [5, 6]]],
    ['overlapping steps by whole code points', '😀😀😀', '😀😀', undefined, true, [[0, 4], [2, 6]]],
    ['case folding reaches beyond ASCII', 'Éclair éclair', 'ÉCLAIR', undefined, false, [[0, 6], [7, 13]]],
    ['distinct characters that fold together match', '\u212Aey key KEY', 'key', undefined, false, [[0, 3], [4, 7], [8, 11]]],
    ['folding two-unit characters keeps every offset', 'a\u{10428}b\u{10400}c\u{10428}', '\u{10400}', undefined, true, [[1, 3], [4, 6], [7, 9]]],
  ] as const)('%s', (_name, text, query, limit, overlapping, expected) => {
    const matches = findTextMatches(text, query, limit, overlapping);
    expect(matches.map((match) => [match.from, match.to])).toEqual(expected);
  });

  it('stops at 2000 matches by default', () => {
    expect(findTextMatches('a'.repeat(5000), 'a')).toHaveLength(2000);
  });
});

describe('wrapMatchIndex', () => {
  it.each([
    [0, 0, 1, -1],
    [3, -2, -1, -1],
    [-1, 5, 1, 0],
    [-1, 5, -1, 4],
    [9, 5, 1, 0],
    [9, 5, -1, 4],
    [4, 5, 1, 0],
    [0, 5, -1, 4],
    [2, 5, 1, 3],
    [2, 5, -1, 1],
  ] as const)('from %i of %i stepping %i gives %i', (current, total, direction, expected) => {
    expect(wrapMatchIndex(current, total, direction)).toBe(expected);
  });
});

describe('find and replace shortcuts', () => {
  const key = (init: Partial<ShortcutKeyEvent>): ShortcutKeyEvent => ({
    key: 'f',
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    isComposing: false,
    ...init,
  });

  it.each([
    ['Control+F', key({ ctrlKey: true }), true, false],
    ['Command+F', key({ metaKey: true }), true, false],
    ['Control+Shift+F (caps)', key({ key: 'F', ctrlKey: true, shiftKey: true }), false, false],
    ['Control+F with caps lock', key({ key: 'F', ctrlKey: true }), true, false],
    ['Control+Alt+F', key({ ctrlKey: true, altKey: true }), false, false],
    ['Command+Control+F', key({ ctrlKey: true, metaKey: true }), false, false],
    ['F alone', key({}), false, false],
    ['Control+F while composing', key({ ctrlKey: true, isComposing: true }), false, false],
    ['Control+R', key({ key: 'r', ctrlKey: true }), false, true],
    ['Command+R', key({ key: 'R', metaKey: true }), false, true],
    ['Control+Shift+R', key({ key: 'r', ctrlKey: true, shiftKey: true }), false, false],
    ['Control+G', key({ key: 'g', ctrlKey: true }), false, false],
  ])('%s', (_name, event, find, replace) => {
    expect(isFindShortcut(event)).toBe(find);
    expect(isReplaceShortcut(event)).toBe(replace);
  });
});
