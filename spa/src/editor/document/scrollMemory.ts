import { registerWindowCloseFlush } from '../../frame/desktop/windowClose';
import type { ScrollAnchor, ScrollAnchors } from './scrollAnchor';

// Where each document was scrolled, per account: kept in a small in-page map
// for instant tab switches and in local storage across restarts.

export interface ScrollPosition {
  scrollTop: number;
  scrollLeft: number;
  /**
   * The block at the top edge and the offset into it. Where it still resolves it wins over
   * `scrollTop`, which stays beside it for older readers and as the fallback.
   */
  anchor?: ScrollAnchor;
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

const validOffset = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n) && n >= 0;

function validAnchor(value: unknown): ScrollAnchor | null {
  if (typeof value !== 'object' || value === null) return null;
  const { pos, offset } = value as Partial<Record<keyof ScrollAnchor, unknown>>;
  return validOffset(pos) && Number.isInteger(pos) && validOffset(offset) ? { pos, offset } : null;
}

/** A stored position; a broken anchor is dropped and its pixel offsets still count. */
function validPosition(value: unknown): ScrollPosition | null {
  const { scrollTop, scrollLeft, anchor } = (value ?? {}) as Partial<Record<keyof ScrollPosition, unknown>>;
  if (!validOffset(scrollTop) || !validOffset(scrollLeft)) return null;
  const block = validAnchor(anchor);
  return block ? { scrollTop, scrollLeft, anchor: block } : { scrollTop, scrollLeft };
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
 *
 * With `anchors`, positions also record the block at the top edge, and a
 * restore aims at that block: blocks out of view may be laid out at estimated
 * heights, so the pixel offset alone could land on other text.
 */
export function attachScrollMemory(docId: string, element: HTMLElement, scope: string, anchors?: ScrollAnchors): () => void {
  const key = memoryKey(docId, scope);
  const target = readScrollPosition(docId, scope);
  let restoring = target !== null;
  let frames = 0;
  let frame: number | null = null;
  let storeTimer: ReturnType<typeof setTimeout> | null = null;
  let observer: ResizeObserver | null = null;
  const sizes = new Map<Element, string>();

  // An anchored target moves as the blocks above it take their real heights.
  const targetTop = () => (target!.anchor && anchors?.scrollTopOf(target!.anchor)) ?? target!.scrollTop;
  const anchored = () => target!.anchor !== undefined && anchors !== undefined;

  const reached = () =>
    element.clientHeight > 0 &&
    Math.abs(element.scrollTop - targetTop()) <= 1 &&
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
    element.scrollTop = targetTop();
    element.scrollLeft = target!.scrollLeft;
    // An anchored place counts as reached only once a frame has laid out the blocks it revealed.
    if (!anchored() && reached()) stopRestoring();
  };

  const onFrame = () => {
    frame = null;
    if (!restoring) return;
    if (anchored() && reached()) {
      stopRestoring();
      return;
    }
    apply();
    frames += 1;
    if (frames >= RESTORE_FRAME_LIMIT) stopRestoring();
    else if (restoring) frame = requestAnimationFrame(onFrame);
  };

  const current = (): ScrollPosition => {
    const position: ScrollPosition = { scrollTop: Math.max(0, element.scrollTop), scrollLeft: Math.max(0, element.scrollLeft) };
    const anchor = anchors?.read();
    if (anchor) position.anchor = anchor;
    return position;
  };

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
