import {
  holdsOnlyPlatformModifier,
  isInertShortcutKey,
  type ShortcutKeyEvent,
  type ShortcutPlatform,
} from '../../frame/shortcuts/globalShortcuts';

export type SearchMode = 'quick-open' | 'fulltext';

/**
 * The letter a key stands for: the typed Latin letter, or, when the layout
 * types something else there (Cyrillic, Greek…), the letter of the physical key,
 * as menu accelerators do.
 */
function shortcutLetter(event: ShortcutKeyEvent): string {
  if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase();
  const physical = /^Key([A-Z])$/.exec(event.code ?? '');
  return physical ? physical[1].toLowerCase() : '';
}

/**
 * The search dialog's keys. K with Cmd or Ctrl opens full-text search
 * everywhere; in the shell the platform modifier with P opens quick open and
 * with Shift+F full-text search. A browser keeps its own Cmd/Ctrl+P (print).
 */
export function matchSearchShortcut(event: ShortcutKeyEvent, platform: ShortcutPlatform, desktop: boolean): SearchMode | null {
  if (isInertShortcutKey(event) || event.ctrlKey === event.metaKey) return null;
  const letter = shortcutLetter(event);
  if (letter === 'k' && !event.shiftKey) return 'fulltext';
  if (!desktop || !holdsOnlyPlatformModifier(event, platform)) return null;
  if (letter === 'p' && !event.shiftKey) return 'quick-open';
  if (letter === 'f' && event.shiftKey) return 'fulltext';
  return null;
}
