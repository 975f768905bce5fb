import { describe, expect, it } from 'vitest';

import {
  cycleTab,
  detectShortcutPlatform,
  isDocumentShortcut,
  isEditableTarget,
  isFormFieldTarget,
  isPanelToggleShortcut,
  isShortcutHelpKey,
  matchGlobalShortcut,
  selectTabNumber,
  tabAtShortcutIndex,
  type ShortcutKeyEvent,
  type ShortcutPlatform,
} from '../../src/frame/shortcuts';

/** A key press written as "Ctrl+Shift+Tab" (Cmd, Ctrl, Shift, Alt) plus flags. */
function press(combo: string, extra: Partial<ShortcutKeyEvent> = {}): ShortcutKeyEvent {
  const parts = combo.split('+');
  const key = parts.pop() ?? '';
  return {
    key,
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

describe('matchGlobalShortcut', () => {
  it.each<[string, ShortcutPlatform, Partial<ShortcutKeyEvent>, string | null]>([
    ['Ctrl+Tab', 'mac', {}, 'next-tab'],
    ['Ctrl+Shift+Tab', 'mac', {}, 'previous-tab'],
    ['Ctrl+Tab', 'other', {}, 'next-tab'],
    ['Ctrl+Shift+Tab', 'other', {}, 'previous-tab'],
    ['Cmd+Tab', 'mac', {}, null],
    ['Ctrl+Cmd+Tab', 'mac', {}, null],
    ['Cmd+w', 'mac', {}, 'close-tab'],
    ['Cmd+W', 'mac', {}, 'close-tab'],
    ['Cmd+Shift+W', 'mac', {}, null],
    ['Ctrl+Cmd+w', 'mac', {}, null],
    ['Ctrl+w', 'mac', {}, null],
    ['Cmd+n', 'mac', {}, 'new-document'],
    ['Cmd+b', 'mac', {}, 'toggle-documents-panel'],
    ['Cmd+\\', 'mac', {}, 'toggle-outline-panel'],
    ['Cmd+1', 'mac', {}, 'select-tab-1'],
    ['Cmd+9', 'mac', {}, 'select-tab-9'],
    ['Cmd+0', 'mac', {}, null],
    ['Ctrl+1', 'other', {}, 'select-tab-1'],
    ['Ctrl+5', 'other', {}, 'select-tab-5'],
    ['Cmd+1', 'other', {}, null],
    ['Ctrl+w', 'other', {}, 'close-tab'],
    ['Ctrl+N', 'other', {}, 'new-document'],
    ['Ctrl+b', 'other', {}, 'toggle-documents-panel'],
    ['Ctrl+\\', 'other', {}, 'toggle-outline-panel'],
    ['Ctrl+k', 'other', {}, null],
    ['w', 'other', {}, null],
    ['Ctrl+1', 'other', { repeat: true }, null],
    ['Ctrl+Tab', 'other', { repeat: true }, null],
    ['Ctrl+w', 'other', { isComposing: true }, null],
    ['Ctrl+Alt+w', 'other', {}, null],
    ['Ctrl+Alt+Tab', 'other', {}, null],
    ['Ctrl+w', 'other', { defaultPrevented: true }, null],
    ['Ctrl+Tab', 'mac', { defaultPrevented: true }, null],
  ])('%s on %s %j -> %s', (combo, platform, extra, expected) => {
    expect(matchGlobalShortcut(press(combo, extra), platform)).toBe(expected);
  });

  it('reads the tab number back from a select action', () => {
    expect(selectTabNumber('select-tab-7')).toBe(7);
    expect(selectTabNumber('close-tab')).toBeNull();
  });
});

describe('detectShortcutPlatform', () => {
  it.each([
    ['MacIntel', '', 'mac'],
    ['', 'Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', 'mac'],
    ['iPhone', '', 'mac'],
    ['', 'Mozilla/5.0 (iPod touch)', 'mac'],
    ['Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'other'],
    ['Win32', 'Mozilla/5.0 (Windows NT 10.0)', 'other'],
    [undefined, undefined, 'other'],
  ])('%s / %s -> %s', (platform, agent, expected) => {
    expect(detectShortcutPlatform(platform, agent)).toBe(expected);
  });
});

describe('isShortcutHelpKey', () => {
  it.each<[string, ShortcutPlatform, Partial<ShortcutKeyEvent>, boolean]>([
    ['Cmd+/', 'mac', {}, true],
    ['Ctrl+/', 'other', {}, true],
    ['Ctrl+/', 'mac', {}, false],
    ['Cmd+/', 'other', {}, false],
    ['Ctrl+Cmd+/', 'mac', {}, false],
    ['Ctrl+Shift+/', 'other', {}, false],
    ['Ctrl+Alt+/', 'other', {}, false],
    ['/', 'other', {}, false],
    // A keyboard layout where the slash key gives another character.
    ['Ctrl+-', 'other', { code: 'Slash' }, true],
    ['Ctrl+/', 'other', { repeat: true }, false],
    ['Ctrl+/', 'other', { isComposing: true }, false],
    ['Ctrl+/', 'other', { defaultPrevented: true }, false],
  ])('%s on %s %j -> %s', (combo, platform, extra, expected) => {
    expect(isShortcutHelpKey(press(combo, extra), platform)).toBe(expected);
  });
});

describe('targets', () => {
  function element(html: string): Element {
    const host = document.createElement('div');
    host.innerHTML = html;
    return host.firstElementChild as Element;
  }

  it.each([
    ['<input>', true, true],
    ['<textarea></textarea>', true, true],
    ['<select></select>', true, true],
    ['<button>x</button>', false, false],
    ['<div>x</div>', false, false],
  ])('%s: editable %s, form field %s', (html, editable, formField) => {
    const target = element(html);
    expect(isEditableTarget(target)).toBe(editable);
    expect(isFormFieldTarget(target)).toBe(formField);
  });

  it('counts content-editable text as editable but not as a form field', () => {
    // happy-dom does not compute isContentEditable; a browser would.
    const target = { tagName: 'DIV', isContentEditable: true } as unknown as EventTarget;
    expect(isEditableTarget(target)).toBe(true);
    expect(isFormFieldTarget(target)).toBe(false);
  });

  it('treats no target as neither', () => {
    expect(isEditableTarget(null)).toBe(false);
    expect(isFormFieldTarget(null)).toBe(false);
  });

  it.each([
    ['toggle-documents-panel', true, true, false],
    ['toggle-outline-panel', true, true, false],
    ['toggle-documents-panel', false, false, false],
    ['close-tab', true, true, true],
    ['new-document', true, true, true],
    ['close-tab', true, false, false],
    ['next-tab', true, true, false],
    ['select-tab-1', true, true, false],
  ] as const)('%s (editable %s, form field %s): document shortcut %s', (action, editable, formField, document) => {
    const panel = editable && action.startsWith('toggle-');
    expect(isPanelToggleShortcut(action, editable)).toBe(panel);
    expect(isDocumentShortcut(action, formField)).toBe(document);
  });
});

describe('cycleTab', () => {
  const tabs = ['a', 'b', 'c'];
  it.each<[readonly string[], string | null, 1 | -1, string | null]>([
    [tabs, 'a', 1, 'b'],
    [tabs, 'c', 1, 'a'],
    [tabs, 'a', -1, 'c'],
    [tabs, 'b', -1, 'a'],
    [tabs, null, 1, 'a'],
    [tabs, null, -1, 'c'],
    [tabs, 'gone', 1, 'a'],
    [tabs, 'gone', -1, 'c'],
    [['a'], 'a', 1, 'a'],
    [[], 'a', 1, null],
    [[], null, -1, null],
  ])('%j from %s by %i -> %s', (ids, current, direction, expected) => {
    expect(cycleTab(ids, current, direction)).toBe(expected);
  });
});

describe('tabAtShortcutIndex', () => {
  it.each<[number, string | null]>([
    [1, 'a'],
    [3, 'c'],
    [4, null],
    [0, null],
    [10, null],
    [1.5, null],
  ])('%s of three -> %s', (n, expected) => {
    expect(tabAtShortcutIndex(['a', 'b', 'c'], n)).toBe(expected);
  });
  it('reaches the ninth tab of ten', () => {
    const ids = Array.from({ length: 10 }, (_, i) => `t${i + 1}`);
    expect(tabAtShortcutIndex(ids, 9)).toBe('t9');
  });
});
