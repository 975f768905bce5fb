import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  DESKTOP_EDITOR_MENU_ACTIONS,
  DESKTOP_MENU_ACTIONS,
  desktopMenuEnabledActions,
  isDesktopMenuAction,
  setDesktopMenuEnabled,
  setDesktopMenuLocale,
} from '../../src/frame/desktop/menu';

function installShell(answer: (cmd: string, args: unknown) => Promise<unknown>) {
  const invoke = vi.fn(answer);
  window.__VANTREL_IPC__ = { invoke };
  return invoke;
}

afterEach(() => {
  delete window.__VANTREL_IPC__;
  vi.restoreAllMocks();
});

describe('isDesktopMenuAction', () => {
  it.each([
    ['export-pdf', true],
    ['check-updates', true],
    ['close-window', false],
    ['vantrel.export-pdf', false],
    ['', false],
    [null, false],
    [7, false],
  ])('%s -> %s', (value, expected) => {
    expect(isDesktopMenuAction(value)).toBe(expected);
  });
});

describe('desktopMenuEnabledActions', () => {
  const always = ['open-documentation', 'show-keyboard-shortcuts'];

  it('signed out enables only the help entries and update checks, on any screen', () => {
    for (const path of ['/', '/editor/abc', '/documents']) {
      expect(desktopMenuEnabledActions(path, false, false)).toEqual([...always, 'check-updates']);
    }
  });

  it('signed in off the editor adds quick open and search', () => {
    expect(desktopMenuEnabledActions('/documents', true, false)).toEqual([
      ...always,
      'check-updates',
      'quick-open',
      'search-all-documents',
    ]);
  });

  it.each(['/editor', '/editor/', '/editor//', '/editor/doc-1'])('%s is the editor route', (path) => {
    expect(desktopMenuEnabledActions(path, true, false)).toEqual([
      ...always,
      'check-updates',
      'quick-open',
      'search-all-documents',
      ...DESKTOP_EDITOR_MENU_ACTIONS,
    ]);
  });

  it.each(['/editors', '/editorial/x', '/docs/editor'])('%s is not the editor route', (path) => {
    expect(desktopMenuEnabledActions(path, true, false)).not.toContain('save-document');
  });

  it('the local library drops update checks and the online-only editor actions', () => {
    const enabled = desktopMenuEnabledActions('/editor/local-doc', true, true);
    expect(enabled).not.toContain('check-updates');
    for (const action of ['share-document', 'ai-optimize', 'version-history']) expect(enabled).not.toContain(action);
    expect(enabled).toContain('export-pdf');
    expect(enabled).toHaveLength(2 + 2 + DESKTOP_EDITOR_MENU_ACTIONS.length - 3);
    expect(enabled.every((action) => (DESKTOP_MENU_ACTIONS as readonly string[]).includes(action))).toBe(true);
  });
});

describe('pushing menu state to the shell', () => {
  it('answers false outside the shell without calling anything', async () => {
    expect(await setDesktopMenuLocale('ja')).toBe(false);
    expect(await setDesktopMenuEnabled(['export-pdf'])).toBe(false);
  });

  it('sends the locale and the enabled list with the shell command names', async () => {
    const invoke = installShell(async () => true);
    expect(await setDesktopMenuLocale('fr')).toBe(true);
    expect(await setDesktopMenuEnabled(['export-pdf', 'quick-open'])).toBe(true);
    expect(invoke.mock.calls.map(([cmd, args]) => [cmd, args])).toEqual([
      ['desktop_set_menu_locale', { locale: 'fr' }],
      ['desktop_set_menu_enabled', { enabledActions: ['export-pdf', 'quick-open'] }],
    ]);
  });

  it('a failure becomes a console warning, not a rejection', async () => {
    installShell(async () => {
      throw new Error('desktop_menu_missing');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await setDesktopMenuLocale('zh')).toBe(false);
    expect(await setDesktopMenuEnabled([])).toBe(false);
    expect(warn.mock.calls.map((call) => call[0])).toEqual([
      'Desktop menu locale sync failed',
      'Desktop menu availability sync failed',
    ]);
  });
});
