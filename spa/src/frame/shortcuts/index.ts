export * from './globalShortcuts';
export * from './shortcutHelp';
export { KeyboardShortcutsDialog } from './KeyboardShortcutsDialog';
export { useShortcutHelpKey } from './useShortcutHelpKey';
