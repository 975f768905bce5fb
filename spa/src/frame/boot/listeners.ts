import type { QueryClient } from '@tanstack/react-query';
import { DESKTOP_SYNC_INVALIDATED_KEYS } from '../query/keys';

export const DESKTOP_SYNC_EVENT = 'vantrel:desktop-sync';

/** Keeps a dropped file from replacing the page when it misses every drop target. */
export function blockFileDropNavigation(target: Window = window): () => void {
  const cancel = (event: Event) => event.preventDefault();
  target.addEventListener('dragover', cancel, true);
  target.addEventListener('drop', cancel);
  return () => {
    target.removeEventListener('dragover', cancel, true);
    target.removeEventListener('drop', cancel);
  };
}

/** After each finished synchronisation the library queries are stale. */
export function invalidateOnDesktopSync(queryClient: QueryClient, target: Window = window): () => void {
  const onSync = (event: Event) => {
    const state = (event as CustomEvent<{ state?: string } | undefined>).detail?.state;
    if (state === 'syncing') return;
    for (const queryKey of DESKTOP_SYNC_INVALIDATED_KEYS) void queryClient.invalidateQueries({ queryKey: [...queryKey] });
  };
  target.addEventListener(DESKTOP_SYNC_EVENT, onSync);
  return () => target.removeEventListener(DESKTOP_SYNC_EVENT, onSync);
}
