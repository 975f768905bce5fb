export interface ShortcutKeyEvent {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  isComposing?: boolean;
}

function isPlainModShortcut(event: ShortcutKeyEvent, letter: string): boolean {
  if (event.isComposing) return false;
  if (event.key.toLowerCase() !== letter) return false;
  // Exactly one of Command and Control: either is the platform's modifier, both together are another gesture.
  if (event.metaKey === event.ctrlKey) return false;
  return !event.shiftKey && !event.altKey;
}

export function isFindShortcut(event: ShortcutKeyEvent): boolean {
  return isPlainModShortcut(event, 'f');
}

export function isReplaceShortcut(event: ShortcutKeyEvent): boolean {
  return isPlainModShortcut(event, 'r');
}
