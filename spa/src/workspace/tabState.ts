// The editor page's open tabs as plain values. Every operation returns a new
// state and leaves its input alone.

/** At most this many document panes stay mounted; other tabs keep only their entry. */
export const MAX_LIVE_EDITOR_PANES = 3;

export interface EditorTabsState {
  /** Document ids in tab-bar order. */
  openTabs: string[];
  /** Documents whose pane is mounted, most recently activated first. */
  liveIds: string[];
  activeDocId: string | null;
}

export interface TabChange {
  next: EditorTabsState;
  /** Documents whose pane must go (flush them first). */
  evicted: string[];
}

export type TabCloseScope = 'all' | 'current' | 'others' | 'left' | 'right';

export const EMPTY_TABS_STATE: EditorTabsState = { openTabs: [], liveIds: [], activeDocId: null };

export function activateTab(state: EditorTabsState, docId: string, limit = MAX_LIVE_EDITOR_PANES): TabChange {
  const openTabs = state.openTabs.includes(docId) ? state.openTabs : [...state.openTabs, docId];
  const ranked = [docId, ...state.liveIds.filter((id) => id !== docId)];
  return {
    next: { openTabs, liveIds: ranked.slice(0, limit), activeDocId: docId },
    evicted: ranked.slice(limit),
  };
}

/**
 * The mounted panes in the order their elements stand in the page: fixed by
 * id, so activating a tab never moves a pane (a moved element is laid out
 * again from scratch).
 */
export function paneMountOrder(state: EditorTabsState): string[] {
  return [...state.liveIds].sort();
}

export function closeTab(state: EditorTabsState, docId: string): TabChange {
  const index = state.openTabs.indexOf(docId);
  if (index < 0) return { next: state, evicted: [] };
  const openTabs = state.openTabs.filter((id) => id !== docId);
  const liveIds = state.liveIds.filter((id) => id !== docId);
  if (state.activeDocId !== docId) return { next: { ...state, openTabs, liveIds }, evicted: [] };
  const successor = openTabs[index] ?? openTabs[index - 1];
  const remaining = { openTabs, liveIds, activeDocId: null };
  return successor === undefined ? { next: remaining, evicted: [] } : activateTab(remaining, successor);
}

export function closeTabs(state: EditorTabsState, ids: Iterable<string>): EditorTabsState {
  const closing = new Set(ids);
  const openTabs = state.openTabs.filter((id) => !closing.has(id));
  const liveIds = state.liveIds.filter((id) => !closing.has(id));
  const active = state.activeDocId;
  if (active === null || !closing.has(active)) return { openTabs, liveIds, activeDocId: active };
  const index = state.openTabs.indexOf(active);
  const after = state.openTabs.slice(index + 1).find((id) => !closing.has(id));
  const before = state.openTabs.slice(0, Math.max(0, index)).reverse().find((id) => !closing.has(id));
  const successor = after ?? before;
  const remaining = { openTabs, liveIds, activeDocId: null };
  return successor === undefined ? remaining : activateTab(remaining, successor).next;
}

export function tabsToClose(tabs: readonly string[], currentId: string | null, which: TabCloseScope): string[] {
  if (which === 'all') return [...tabs];
  const index = currentId === null ? -1 : tabs.indexOf(currentId);
  if (index < 0) return [];
  switch (which) {
    case 'current':
      return [tabs[index]];
    case 'others':
      return tabs.filter((_, at) => at !== index);
    case 'left':
      return tabs.slice(0, index);
    case 'right':
      return tabs.slice(index + 1);
  }
}

export function restoreTabs(tabs: readonly string[], preferredId: string | null): EditorTabsState {
  const activeDocId = preferredId !== null && tabs.includes(preferredId) ? preferredId : (tabs[0] ?? null);
  return { openTabs: [...tabs], liveIds: activeDocId === null ? [] : [activeDocId], activeDocId };
}

export function reconcileTabs(
  state: EditorTabsState,
  existingIds: ReadonlySet<string>,
  keptIds: ReadonlySet<string>,
): { next: EditorTabsState; removed: string[] } {
  const removed = state.openTabs.filter((id) => !existingIds.has(id) && !keptIds.has(id));
  let next = state;
  for (const id of removed) next = closeTab(next, id).next;
  return { next, removed };
}

export function restoreClosedTabs(
  current: EditorTabsState,
  before: EditorTabsState,
  closedIds: readonly string[],
  existingIds: ReadonlySet<string>,
): TabChange {
  const restored = closedIds.filter((id) => existingIds.has(id));
  const wanted = new Set([...current.openTabs, ...restored]);
  const order = [
    ...before.openTabs.filter((id) => wanted.has(id)),
    ...current.openTabs.filter((id) => !before.openTabs.includes(id)),
  ];
  // The current active tab is always among the current tabs, hence in the order.
  const active = before.activeDocId !== null && order.includes(before.activeDocId) ? before.activeDocId : (current.activeDocId ?? order[0] ?? null);
  const base = { openTabs: order, liveIds: current.liveIds.filter((id) => wanted.has(id)), activeDocId: null };
  return active === null ? { next: base, evicted: [] } : activateTab(base, active);
}
