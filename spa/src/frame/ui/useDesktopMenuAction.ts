import { useEffect, useRef } from 'react';
import { isDesktopApp } from '../desktop/bridge';
import { listen, type UnlistenFn } from '../desktop/events';
import { isDesktopMenuAction, type DesktopMenuAction } from '../desktop/menu';
import { hasOpenModal } from './modals';

export const DESKTOP_MENU_ACTION_EVENT = 'vantrel:desktop-menu-action';

/** Decides whether a menu event reaches the handler: a known action, and no dialog open. */
export function acceptedMenuAction(payload: unknown): DesktopMenuAction | null {
  if (!isDesktopMenuAction(payload) || hasOpenModal()) return null;
  return payload;
}

/** Calls the latest handler with each native-menu action while mounted (shell only). */
export function useDesktopMenuAction(handler: (action: DesktopMenuAction) => void): void {
  const latest = useRef(handler);
  latest.current = handler;

  useEffect(() => {
    if (!isDesktopApp()) return;
    let disposed = false;
    let unlisten: UnlistenFn | null = null;
    listen<unknown>(DESKTOP_MENU_ACTION_EVENT, ({ payload }) => {
      const action = acceptedMenuAction(payload);
      if (action) latest.current(action);
    }).then(
      (remove) => {
        // Unmounted before the subscription was confirmed: drop it now.
        if (disposed) void remove().catch(() => undefined);
        else unlisten = remove;
      },
      (error: unknown) => console.warn('Desktop menu listener failed', error),
    );
    return () => {
      disposed = true;
      void unlisten?.().catch(() => undefined);
    };
  }, []);
}
