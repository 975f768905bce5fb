/** The interactive editor's class that skips laying out blocks out of view (see editorBase.css). */
export const OFFSCREEN_SKIPPING_CLASS = 'vt-offscreen-skipping';

/**
 * Skipping blocks out of view pays off only where the engine does it cheaply. In Blink a
 * keystroke in a 1 MB body drops from about 90 ms to under 16 ms with it; in WebKit (the
 * desktop shell's engine) every layout took three to four times longer with it than without,
 * its bookkeeping of tens of thousands of skipped blocks outweighing what it saves. Blink is
 * recognised by its client hints, an interface no other engine ships.
 */
export function offscreenSkippingClass(): string {
  return typeof navigator !== 'undefined' && 'userAgentData' in navigator ? OFFSCREEN_SKIPPING_CLASS : '';
}
