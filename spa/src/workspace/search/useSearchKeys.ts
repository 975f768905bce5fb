import { useEffect, useRef } from 'react';
import { isDesktopApp } from '../../frame/desktop/bridge';
import { currentShortcutPlatform } from '../../frame/shortcuts/globalShortcuts';
import { hasOpenModal, isOnlyOpenModal } from '../../frame/ui/modals';
import { matchSearchShortcut, type SearchMode } from './searchShortcut';

/**
 * The search keys on the whole page. Every key they match has its default
 * prevented, also one that does nothing because another dialog is open, so no
 * menu accelerator acts on a key the page took. With the search dialog the
 * only open one, a key switches its mode and Escape closes it; with no dialog
 * open, a key opens it.
 */
export function useSearchKeys(open: boolean, openIn: (mode: SearchMode) => void, close: () => void): void {
  const latest = useRef({ open, openIn, close });
  latest.current = { open, openIn, close };

  useEffect(() => {
    const platform = currentShortcutPlatform();
    const desktop = isDesktopApp();
    const onKey = (event: KeyboardEvent) => {
      const { open: shown, openIn: show, close: hide } = latest.current;
      const mode = matchSearchShortcut(event, platform, desktop);
      if (mode) {
        event.preventDefault();
        if (shown ? isOnlyOpenModal() : !hasOpenModal()) show(mode);
        return;
      }
      if (event.key === 'Escape' && shown && !event.defaultPrevented && !event.isComposing && isOnlyOpenModal()) {
        event.preventDefault();
        hide();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
