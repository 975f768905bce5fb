import { useEffect, useRef } from 'react';
import { hasOpenModal, isOnlyOpenModal } from '../ui/modals';
import { currentShortcutPlatform, isShortcutHelpKey } from './globalShortcuts';

/**
 * The help key toggles the shortcut help: it opens only when no dialog is
 * open, and closes only when the help is the one open dialog. The key's
 * default is prevented either way, so the menu's accelerator does not act too.
 */
export function useShortcutHelpKey(open: boolean, setOpen: (open: boolean) => void): void {
  const state = useRef({ open, setOpen });
  state.current = { open, setOpen };

  useEffect(() => {
    const platform = currentShortcutPlatform();
    const onKey = (event: KeyboardEvent) => {
      if (!isShortcutHelpKey(event, platform)) return;
      event.preventDefault();
      const { open: shown, setOpen: set } = state.current;
      if (shown) {
        if (isOnlyOpenModal()) set(false);
      } else if (!hasOpenModal()) set(true);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
