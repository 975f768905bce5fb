import type { ShortcutPlatform } from './globalShortcuts';

// The rows of the shortcut help: the application's keys and the editor's own.

export type ShortcutHelpSectionKey = 'searchNavigation' | 'documents' | 'panels' | 'editing';

export type ShortcutHelpActionKey =
  | 'showKeyboardShortcuts'
  | 'searchDocuments'
  | 'quickOpen'
  | 'searchAllDocuments'
  | 'findInDocument'
  | 'replaceInDocument'
  | 'previousDocument'
  | 'nextDocument'
  | 'selectTab'
  | 'newDocument'
  | 'saveDocument'
  | 'closeDocument'
  | 'toggleDocumentsPanel'
  | 'toggleOutlinePanel'
  | 'undo'
  | 'redo'
  | 'bold'
  | 'italic';

/** "Mod" is the platform modifier, "Ctl" the Control key on every platform. */
type KeyToken = 'Mod' | 'Ctl' | 'Shift' | string;

interface RowSpec {
  action: ShortcutHelpActionKey;
  combos: (platform: ShortcutPlatform) => KeyToken[][];
  desktopOnly: boolean;
}

const keys =
  (...combo: KeyToken[]) =>
  () => [combo];

const SECTIONS: ReadonlyArray<{ section: ShortcutHelpSectionKey; rows: RowSpec[] }> = [
  {
    section: 'searchNavigation',
    rows: [
      { action: 'showKeyboardShortcuts', combos: keys('Mod', '/'), desktopOnly: false },
      { action: 'searchDocuments', combos: keys('Mod', 'K'), desktopOnly: false },
      { action: 'quickOpen', combos: keys('Mod', 'P'), desktopOnly: true },
      { action: 'searchAllDocuments', combos: keys('Mod', 'Shift', 'F'), desktopOnly: true },
      { action: 'findInDocument', combos: keys('Mod', 'F'), desktopOnly: false },
      { action: 'replaceInDocument', combos: keys('Mod', 'R'), desktopOnly: false },
      { action: 'previousDocument', combos: keys('Ctl', 'Shift', 'Tab'), desktopOnly: true },
      { action: 'nextDocument', combos: keys('Ctl', 'Tab'), desktopOnly: true },
      { action: 'selectTab', combos: keys('Mod', '1–9'), desktopOnly: true },
    ],
  },
  {
    section: 'documents',
    rows: [
      { action: 'newDocument', combos: keys('Mod', 'N'), desktopOnly: true },
      { action: 'saveDocument', combos: keys('Mod', 'S'), desktopOnly: false },
      { action: 'closeDocument', combos: keys('Mod', 'W'), desktopOnly: true },
    ],
  },
  {
    section: 'panels',
    rows: [
      { action: 'toggleDocumentsPanel', combos: keys('Mod', 'B'), desktopOnly: true },
      { action: 'toggleOutlinePanel', combos: keys('Mod', '\\'), desktopOnly: true },
    ],
  },
  {
    section: 'editing',
    rows: [
      { action: 'undo', combos: keys('Mod', 'Z'), desktopOnly: false },
      {
        action: 'redo',
        combos: (platform) => (platform === 'mac' ? [['Mod', 'Shift', 'Z']] : [['Mod', 'Y'], ['Mod', 'Shift', 'Z']]),
        desktopOnly: false,
      },
      { action: 'bold', combos: keys('Mod', 'B'), desktopOnly: false },
      { action: 'italic', combos: keys('Mod', 'I'), desktopOnly: false },
    ],
  },
];

const SYMBOLS: Readonly<Record<ShortcutPlatform, Readonly<Record<string, string>>>> = {
  mac: { Mod: '⌘', Ctl: '⌃', Shift: '⇧' },
  other: { Mod: 'Ctrl', Ctl: 'Ctrl', Shift: 'Shift' },
};

export interface ShortcutHelpRow {
  action: ShortcutHelpActionKey;
  /** Each combination as the keys to draw, in order. */
  combos: string[][];
}

export interface ShortcutHelpSection {
  section: ShortcutHelpSectionKey;
  rows: ShortcutHelpRow[];
}

/** The sections to show: desktop rows only in the shell, empty sections left out. */
export function shortcutHelpSections(platform: ShortcutPlatform, desktop: boolean): ShortcutHelpSection[] {
  const symbols = SYMBOLS[platform];
  return SECTIONS.map(({ section, rows }) => ({
    section,
    rows: rows
      .filter((row) => desktop || !row.desktopOnly)
      .map((row) => ({ action: row.action, combos: row.combos(platform).map((combo) => combo.map((key) => symbols[key] ?? key)) })),
  })).filter((section) => section.rows.length > 0);
}
