import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { coverEditors, EDITORS_COVERED_CLASS, liftEditorCover } from '../../src/workspace/history/editorCover';

const covered = () => document.documentElement.classList.contains(EDITORS_COVERED_CLASS);

/** Blink announces itself through client hints; the cover only applies where blocks out of view are skipped. */
function withClientHints(present: boolean): void {
  if (present) Object.defineProperty(navigator, 'userAgentData', { value: { brands: [] }, configurable: true });
  else delete (navigator as { userAgentData?: unknown }).userAgentData;
}

describe('covering the editors beneath a dialog', () => {
  beforeEach(() => withClientHints(true));
  afterEach(() => withClientHints(false));

  it('stays until the last of nested covers is released, each release counting once', () => {
    const first = coverEditors();
    const second = coverEditors();
    expect(covered()).toBe(true);
    first();
    first();
    expect(covered()).toBe(true);
    second();
    expect(covered()).toBe(false);
  });

  it.each([
    { name: 'a reader of the reading place', lift: () => liftEditorCover() },
    { name: 'the page going away', lift: () => window.dispatchEvent(new Event('pagehide')) },
  ])('is lifted at once by $name, for as long as the present covers last', ({ lift }) => {
    const first = coverEditors();
    lift();
    expect(covered()).toBe(false);
    const nested = coverEditors();
    expect(covered()).toBe(false);
    nested();
    first();
    const next = coverEditors();
    expect(covered()).toBe(true);
    next();
  });

  it('does nothing where the engine does not skip blocks out of view', () => {
    withClientHints(false);
    const release = coverEditors();
    expect(covered()).toBe(false);
    release();
    liftEditorCover();
    expect(covered()).toBe(false);
  });
});
