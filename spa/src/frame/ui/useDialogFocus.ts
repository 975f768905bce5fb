import { useEffect, type RefObject } from 'react';

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/**
 * A modal dialog takes the focus when it opens (on `initial`, else its first control),
 * keeps Tab and Shift+Tab inside itself, and gives the focus back when it closes.
 */
export function useDialogFocus(open: boolean, dialog: RefObject<HTMLElement | null>, initial?: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const container = dialog.current;
    if (!open || !container) return;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const controls = () => Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE));
    (initial?.current ?? controls()[0] ?? container).focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Tab') return;
      const list = controls();
      if (list.length === 0) {
        event.preventDefault();
        return;
      }
      const index = list.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (index <= 0 ? list.length - 1 : index - 1) : index === list.length - 1 ? 0 : index + 1;
      event.preventDefault();
      list[next].focus();
    };
    container.addEventListener('keydown', onKey);
    return () => {
      container.removeEventListener('keydown', onKey);
      // Back where it was, without scrolling whatever holds it (a pane may have moved on meanwhile).
      if (previous?.isConnected) previous.focus({ preventScroll: true });
    };
  }, [open, dialog, initial]);
}
