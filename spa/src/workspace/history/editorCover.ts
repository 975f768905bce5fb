import { useLayoutEffect } from 'react';
import { offscreenSkippingClass } from '../../editor/themes/offscreenSkipping';
import './editorCover.css';

// The editors beneath a dialog that covers the whole window are not drawn while it is open,
// where the engine skips blocks out of view (the bookkeeping of those skipped blocks is what
// the cover saves; elsewhere there is nothing to save). While covered, an editor's scroll
// offset reads as 0 and its blocks have no place on screen, so anything about to read where
// the reader is lifts the cover first (`liftEditorCover`); it stays lifted until the dialogs
// that asked for it have closed.

/** On the root element while the editors are covered (editorCover.css). */
export const EDITORS_COVERED_CLASS = 'vt-editors-covered';

let covers = 0;
let lifted = false;

function show(): void {
  document.documentElement.classList.toggle(EDITORS_COVERED_CLASS, covers > 0 && !lifted);
}

/** Draws the editors again at once, for as long as the present covers last. */
export function liftEditorCover(): void {
  if (covers === 0 || lifted) return;
  lifted = true;
  show();
}

/** Covers the editors until the answer is called (once; later calls do nothing). */
export function coverEditors(): () => void {
  if (!offscreenSkippingClass()) return () => undefined;
  covers += 1;
  // The scroll memory records where the reader is as the page goes away.
  if (covers === 1) window.addEventListener('pagehide', liftEditorCover, { capture: true });
  show();
  let released = false;
  return () => {
    if (released) return;
    released = true;
    covers -= 1;
    if (covers === 0) {
      lifted = false;
      window.removeEventListener('pagehide', liftEditorCover, { capture: true });
    }
    show();
  };
}

/**
 * Covers the editors while the calling dialog is mounted. The cover goes before the dialog's
 * passive effects hand the focus back to the page.
 */
export function useEditorCover(): void {
  useLayoutEffect(() => coverEditors(), []);
}
