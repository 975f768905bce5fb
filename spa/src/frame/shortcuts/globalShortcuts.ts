// Application-wide keyboard shortcuts as pure functions: the editor page
// listens for keys and carries the actions out, the layout owns the help key.

export type ShortcutPlatform = 'mac' | 'other';

export type SelectTabShortcut = `select-tab-${1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9}`;

export type GlobalShortcutAction =
  | 'next-tab'
  | 'previous-tab'
  | SelectTabShortcut
  | 'close-tab'
  | 'new-document'
  | 'toggle-documents-panel'
  | 'toggle-outline-panel';

/** The parts of a KeyboardEvent the matchers read. */
export interface ShortcutKeyEvent {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  repeat: boolean;
  isComposing: boolean;
  defaultPrevented: boolean;
}

const MAC_PATTERN = /mac|iphone|ipad|ipod/i;

export function detectShortcutPlatform(platform: string | undefined, userAgent: string | undefined): ShortcutPlatform {
  return MAC_PATTERN.test(platform ?? '') || MAC_PATTERN.test(userAgent ?? '') ? 'mac' : 'other';
}

/** The platform of the running page, read from the navigator. */
export function currentShortcutPlatform(): ShortcutPlatform {
  if (typeof navigator === 'undefined') return 'other';
  return detectShortcutPlatform(navigator.platform, navigator.userAgent);
}

/** Keys that never count: already handled, composing, held down, or with Alt/Option. */
export function isInertShortcutKey(event: ShortcutKeyEvent): boolean {
  return event.defaultPrevented || event.isComposing || event.repeat || event.altKey;
}

/** Exactly one of Control and Command is held, and it is the platform's modifier. */
export function holdsOnlyPlatformModifier(event: ShortcutKeyEvent, platform: ShortcutPlatform): boolean {
  if (event.ctrlKey === event.metaKey) return false;
  return platform === 'mac' ? event.metaKey : event.ctrlKey;
}

const LETTER_ACTIONS: Readonly<Record<string, GlobalShortcutAction>> = {
  w: 'close-tab',
  n: 'new-document',
  b: 'toggle-documents-panel',
  '\\': 'toggle-outline-panel',
};

export function matchGlobalShortcut(event: ShortcutKeyEvent, platform: ShortcutPlatform): GlobalShortcutAction | null {
  if (isInertShortcutKey(event)) return null;
  // Control+Tab switches tabs on every platform (Command+Tab belongs to the system).
  if (event.key === 'Tab' && event.ctrlKey && !event.metaKey) {
    return event.shiftKey ? 'previous-tab' : 'next-tab';
  }
  if (event.shiftKey || !holdsOnlyPlatformModifier(event, platform)) return null;
  if (/^[1-9]$/.test(event.key)) return `select-tab-${event.key}` as SelectTabShortcut;
  return LETTER_ACTIONS[event.key.toLowerCase()] ?? null;
}

/** The number of a "select-tab-N" action, or null for any other action. */
export function selectTabNumber(action: GlobalShortcutAction): number | null {
  const match = /^select-tab-([1-9])$/.exec(action);
  return match ? Number(match[1]) : null;
}

export function isShortcutHelpKey(event: ShortcutKeyEvent, platform: ShortcutPlatform): boolean {
  if (isInertShortcutKey(event) || event.shiftKey) return false;
  if (!holdsOnlyPlatformModifier(event, platform)) return false;
  return event.key === '/' || event.code === 'Slash';
}

const FORM_FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

export function isFormFieldTarget(target: EventTarget | null | undefined): boolean {
  const tag = (target as { tagName?: unknown } | null | undefined)?.tagName;
  return typeof tag === 'string' && FORM_FIELD_TAGS.has(tag.toUpperCase());
}

export function isEditableTarget(target: EventTarget | null | undefined): boolean {
  if (!target) return false;
  if ((target as { isContentEditable?: unknown }).isContentEditable === true) return true;
  return isFormFieldTarget(target);
}

/** "close-tab" and "new-document" pressed in a form field: swallowed, nothing else happens. */
export function isDocumentShortcut(action: GlobalShortcutAction | null, targetIsFormField: boolean): boolean {
  return targetIsFormField && (action === 'close-tab' || action === 'new-document');
}

/** A panel toggle pressed in editable text: left to the text (Mod+B stays bold). */
export function isPanelToggleShortcut(action: GlobalShortcutAction | null, targetIsEditable: boolean): boolean {
  return targetIsEditable && (action === 'toggle-documents-panel' || action === 'toggle-outline-panel');
}

export function cycleTab(ids: readonly string[], current: string | null | undefined, direction: 1 | -1): string | null {
  const count = ids.length;
  if (count === 0) return null;
  const index = current == null ? -1 : ids.indexOf(current);
  if (index < 0) return direction === 1 ? ids[0] : ids[count - 1];
  return ids[(index + direction + count) % count];
}

export function tabAtShortcutIndex(ids: readonly string[], n: number): string | null {
  if (!Number.isInteger(n) || n < 1 || n > 9) return null;
  return ids[n - 1] ?? null;
}
