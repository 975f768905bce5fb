import { describe, expect, it } from 'vitest';
import type { ShortcutKeyEvent } from '../../src/frame/shortcuts/globalShortcuts';
import { highlightParts, highlightPattern } from '../../src/workspace/search/highlight';
import { quickOpenIndex, quickOpenMatches } from '../../src/workspace/search/quickOpenMatches';
import { matchSearchShortcut } from '../../src/workspace/search/searchShortcut';

function key(spec: string, extra: Partial<ShortcutKeyEvent> = {}): ShortcutKeyEvent {
  const parts = spec.split('+');
  const keyName = parts.pop()!;
  return {
    key: keyName,
    code: `Key${keyName.toUpperCase()}`,
    ctrlKey: parts.includes('Ctrl'),
    metaKey: parts.includes('Cmd'),
    shiftKey: parts.includes('Shift'),
    altKey: parts.includes('Alt'),
    repeat: false,
    isComposing: false,
    defaultPrevented: false,
    ...extra,
  };
}

describe('matchSearchShortcut', () => {
  it.each([
    // key, platform, in the shell, expected
    ['Ctrl+k', 'other', false, 'fulltext'],
    ['Cmd+k', 'other', false, 'fulltext'],
    ['Ctrl+k', 'mac', false, 'fulltext'],
    ['Ctrl+Shift+K', 'other', true, null],
    ['Ctrl+Cmd+k', 'mac', true, null],
    ['Alt+Ctrl+k', 'other', true, null],
    ['k', 'other', true, null],
    ['Ctrl+p', 'other', false, null],
    ['Ctrl+p', 'other', true, 'quick-open'],
    ['Cmd+p', 'mac', true, 'quick-open'],
    ['Ctrl+p', 'mac', true, null],
    ['Cmd+p', 'other', true, null],
    ['Ctrl+Shift+P', 'other', true, null],
    ['Ctrl+Shift+F', 'other', true, 'fulltext'],
    ['Cmd+Shift+F', 'mac', true, 'fulltext'],
    ['Ctrl+Shift+F', 'other', false, null],
    ['Ctrl+f', 'other', true, null],
  ] as const)('%s on %s (shell: %s) gives %s', (spec, platform, desktop, expected) => {
    expect(matchSearchShortcut(key(spec), platform, desktop)).toBe(expected);
  });

  it.each([{ defaultPrevented: true }, { isComposing: true }, { repeat: true }])('ignores a key with %o', (state) => {
    expect(matchSearchShortcut(key('Ctrl+k', state), 'other', true)).toBeNull();
  });

  it('reads the physical key when the layout types another alphabet there', () => {
    expect(matchSearchShortcut(key('Ctrl+п', { code: 'KeyP' }), 'other', true)).toBe('quick-open');
    expect(matchSearchShortcut(key('Ctrl+t', { code: 'KeyK' }), 'other', true)).toBeNull();
  });
});

describe('quickOpenMatches', () => {
  const titled = (...titles: string[]) => quickOpenIndex(titles.map((title, i) => ({ docId: `d${i}`, title })));

  it('keeps the list order, compares in lower case beyond ASCII, and trims the text', () => {
    const index = titled('Zebra', 'ÉCOLE du soir', 'l’école', 'Other');
    expect(quickOpenMatches(index, '  École ').rows.map((row) => row.title)).toEqual(['ÉCOLE du soir', 'l’école']);
    expect(quickOpenMatches(index, '').rows).toHaveLength(4);
  });

  it('shows the first 50 of 60 matches and says more match; exactly 50 is not more', () => {
    const sixty = titled(...Array.from({ length: 60 }, (_, i) => `Note ${i}`), 'Other');
    const shown = quickOpenMatches(sixty, 'note');
    expect([shown.rows.length, shown.rows[49].title, shown.more]).toEqual([50, 'Note 49', true]);
    const fifty = quickOpenMatches(titled(...Array.from({ length: 50 }, (_, i) => `Note ${i}`)), 'note');
    expect([fifty.rows.length, fifty.more]).toEqual([50, false]);
  });
});

describe('highlightParts', () => {
  const marked = (text: string, term: string) =>
    highlightParts(text, highlightPattern(term)).map((part) => (part.marked ? `[${part.text}]` : part.text)).join('');

  it.each([
    ['a.b( versus axb( and A.B(', 'a.b(', '[a.b(] versus axb( and [A.B(]'],
    ['cost $5 or [x]* maybe', '[x]*', 'cost $5 or [[x]*] maybe'],
    ['path a/b\\c', 'a/b\\c', 'path [a/b\\c]'],
    ['Straße STRASSE', 'straße', '[Straße] STRASSE'],
    ['ÉCOLE école', 'école', '[ÉCOLE] [école]'],
    ['aaaa', 'aa', '[aa][aa]'],
    ['plain', '', 'plain'],
  ])('%j with %j', (text, term, expected) => {
    expect(marked(text, term)).toBe(expected);
  });
});
