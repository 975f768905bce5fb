import { registerWindowCloseFlush } from '../../frame/desktop/windowClose';

// Where each document was scrolled, per account: kept in a small in-page map
// for instant tab switches and in local storage across restarts.

export interface ScrollPosition {
  scrollTop: number;
  scrollLeft: number;
}

const STORAGE_PREFIX = 'vantrel:document-scroll:';
const MEMORY_LIMIT = 500;
const STORE_DELAY_MS = 200;
/** A restore gives up after this many frames, so an unreachable offset never keeps a loop running. */
export const RESTORE_FRAME_LIMIT = 120;
const PRINT_SOURCE_SELECTOR = '[data-vantrel-print-source]';
const INTERACTION_EVENTS = ['wheel', 'touchstart', 'pointerdown', 'keydown'] as const;

const memory = new Map<string, ScrollPosition>();

function memoryKey(docId: string, scope: string): string {
  return scope ? `${scope}\u0000${docId}` : docId;
}

function storageKey(docId: string, scope: string): string {
  return scope ? `${STORAGE_PREFIX}${encodeURIComponent(scope)}:${encodeURIComponent(docId)}` : `${STORAGE_PREFIX}${docId}`;
}

function remember(key: string, position: ScrollPosition): void {
  memory.delete(key);
  memory.set(key, position);
  if (memory.size > MEMORY_LIMIT) memory.delete(memory.keys().next().value!);
}

function validPosition(value: unknown): ScrollPosition | null {
  const { scrollTop, scrollLeft } = (value ?? {}) as Partial<Record<keyof ScrollPosition, unknown>>;
  const valid = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n) && n >= 0;
  return valid(scrollTop) && valid(scrollLeft) ? { scrollTop, scrollLeft } : null;
}

function store(docId: string, scope: string, position: ScrollPosition): void {
  try {
    localStorage.setItem(storageKey(docId, scope), JSON.stringify(position));
  } catch {
    // A full or refused storage only costs the position after a restart.
  }
}

export function readScrollPosition(docId: string, scope: string): ScrollPosition | null {
  const key = memoryKey(docId, scope);
  const known = memory.get(key);
  if (known) return known;
  let stored: ScrollPosition | null = null;
  try {
    const text = localStorage.getItem(storageKey(docId, scope));
    stored = text === null ? null : validPosition(JSON.parse(text));
  } catch {
    stored = null;
  }
  if (stored) remember(key, stored);
  return stored;
}

/**
 * Puts the element back at the document's saved position (following size
 * changes while images above it load, until the user takes over) and records
 * every later scroll. The answer detaches and stores the last position.
 */
export function attachScrollMemory(docId: string, element: HTMLElement, scope: string): () => void {
  const key = memoryKey(docId, scope);
  const target = readScrollPosition(docId, scope);
  let restoring = target !== null;
  let frames = 0;
  let frame: number | null = null;
  let storeTimer: ReturnType<typeof setTimeout> | null = null;
  let observer: ResizeObserver | null = null;
  const sizes = new Map<Element, string>();

  const reached = () =>
    element.clientHeight > 0 &&
    Math.abs(element.scrollTop - target!.scrollTop) <= 1 &&
    Math.abs(element.scrollLeft - target!.scrollLeft) <= 1;

  const stopRestoring = () => {
    if (!restoring) return;
    restoring = false;
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
    observer?.disconnect();
    observer = null;
    for (const type of INTERACTION_EVENTS) element.removeEventListener(type, stopRestoring);
  };

  const apply = () => {
    element.scrollTop = target!.scrollTop;
    element.scrollLeft = target!.scrollLeft;
    if (reached()) stopRestoring();
  };

  const onFrame = () => {
    frame = null;
    if (!restoring) return;
    apply();
    frames += 1;
    if (frames >= RESTORE_FRAME_LIMIT) stopRestoring();
    else if (restoring) frame = requestAnimationFrame(onFrame);
  };

  const current = (): ScrollPosition => ({ scrollTop: Math.max(0, element.scrollTop), scrollLeft: Math.max(0, element.scrollLeft) });

  const storeNow = () => {
    if (storeTimer !== null) clearTimeout(storeTimer);
    storeTimer = null;
    const known = memory.get(key);
    if (known) store(docId, scope, known);
  };

  // Only a visible, settled element says where the user is.
  const record = () => {
    if (restoring || element.clientHeight <= 0) return false;
    remember(key, current());
    return true;
  };

  const onScroll = () => {
    if (!record()) return;
    if (storeTimer !== null) clearTimeout(storeTimer);
    storeTimer = setTimeout(storeNow, STORE_DELAY_MS);
  };

  const onPageHide = () => {
    record();
    storeNow();
  };

  if (restoring) {
    for (const type of INTERACTION_EVENTS) element.addEventListener(type, stopRestoring, { passive: true });
    if (typeof ResizeObserver !== 'undefined') {
      observer = new ResizeObserver((entries) => {
        let changed = false;
        for (const entry of entries) {
          const size = `${entry.contentRect.width}x${entry.contentRect.height}`;
          // The first report of each element is its starting size, not a change.
          const previous = sizes.get(entry.target);
          if (previous !== undefined && previous !== size) changed = true;
          sizes.set(entry.target, size);
        }
        if (changed && restoring) apply();
      });
      observer.observe(element);
      const printable = element.querySelector(PRINT_SOURCE_SELECTOR);
      if (printable) observer.observe(printable);
    }
    apply();
    if (restoring) frame = requestAnimationFrame(onFrame);
  }

  element.addEventListener('scroll', onScroll, { passive: true });
  window.addEventListener('pagehide', onPageHide);
  // The shell's window close is the page's last moment, whether or not a page hide follows.
  const unregisterClose = registerWindowCloseFlush(async () => onPageHide());

  return () => {
    element.removeEventListener('scroll', onScroll);
    window.removeEventListener('pagehide', onPageHide);
    unregisterClose();
    record();
    stopRestoring();
    storeNow();
  };
}

/** Forgets the positions of the scope's documents that are no longer in the list. */
export function pruneScrollMemory(docIds: Iterable<string>, scope: string): void {
  const kept = new Set(docIds);
  const scopePrefix = scope ? `${scope}\u0000` : null;
  for (const key of [...memory.keys()]) {
    const docId = scopePrefix ? (key.startsWith(scopePrefix) ? key.slice(scopePrefix.length) : null) : key.includes('\u0000') ? null : key;
    if (docId !== null && !kept.has(docId)) memory.delete(key);
  }
  const storagePrefix = scope ? `${STORAGE_PREFIX}${encodeURIComponent(scope)}:` : STORAGE_PREFIX;
  try {
    const stale: string[] = [];
    for (let index = 0; index < localStorage.length; index += 1) {
      const key = localStorage.key(index);
      if (!key?.startsWith(storagePrefix)) continue;
      const rest = key.slice(storagePrefix.length);
      // Without a scope, a remainder with ":" belongs to some account's scope.
      if (!scope && rest.includes(':')) continue;
      const docId = scope ? safeDecode(rest) : rest;
      if (docId !== null && !kept.has(docId)) stale.push(key);
    }
    for (const key of stale) localStorage.removeItem(key);
  } catch {
    // Storage that cannot be read keeps its keys.
  }
}

function safeDecode(text: string): string | null {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

/** Empties the in-page map, for tests that start from a fresh page. */
export function resetScrollMemory(): void {
  memory.clear();
}
