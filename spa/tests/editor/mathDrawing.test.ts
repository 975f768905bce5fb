import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { mountPrintView, unmountPrintView } from '../../src/export/printView';
import { surfaceEditor } from './surfaceHarness';

// The platform's intersection observer, driven by the test: it reports what the test says is near the screen.
class FakeIntersectionObserver {
  static all: FakeIntersectionObserver[] = [];
  readonly observed = new Set<Element>();
  constructor(
    private readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeIntersectionObserver.all.push(this);
  }
  observe(element: Element) {
    this.observed.add(element);
  }
  unobserve(element: Element) {
    this.observed.delete(element);
  }
  disconnect() {
    this.observed.clear();
  }
  /** Reports `elements` as near, each with its rectangle; the visible part starts at `top`. */
  report(elements: Array<{ element: Element; top: number; height: number }>, top = 0) {
    const entries = elements.map(({ element, top: at, height }) => ({
      target: element,
      isIntersecting: true,
      boundingClientRect: { top: at, bottom: at + height, height } as DOMRectReadOnly,
      rootBounds: { top } as DOMRectReadOnly,
    }));
    this.callback(entries as unknown as IntersectionObserverEntry[], this as unknown as IntersectionObserver);
  }
}

const flushFrames = () => vi.advanceTimersByTime(50);
const formulas = (editor: Editor) => Array.from(editor.view.dom.querySelectorAll<HTMLElement>('.vt-math'));
const drawn = (element: Element) => element.querySelector('.katex') !== null;

let editor: Editor;
let scroller: HTMLDivElement;

beforeEach(() => {
  vi.useFakeTimers();
  FakeIntersectionObserver.all = [];
  vi.stubGlobal('IntersectionObserver', FakeIntersectionObserver);
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => setTimeout(() => callback(0), 16));
  scroller = document.createElement('div');
  scroller.style.overflowY = 'auto';
  document.body.append(scroller);
});

afterEach(() => {
  editor?.destroy();
  scroller.remove();
  unmountPrintView();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function editorIn(markdown: string): Editor {
  const made = surfaceEditor(markdown);
  scroller.append(made.view.dom.parentElement!);
  flushFrames();
  return made;
}

describe('formulas drawn near the screen', () => {
  it('shows the source until a formula comes near, then draws it; the document is unchanged', () => {
    editor = editorIn('First $a^2$ here.\n\n$$\n\\sum_{i=0}^{n} i\n$$\n\nLast $b_1$ there.');
    const [observer] = FakeIntersectionObserver.all;
    expect(observer.options.root).toBe(scroller);
    const [inline, block, last] = formulas(editor);
    expect(formulas(editor).map((element) => [element.textContent, drawn(element)])).toEqual([
      ['a^2', false],
      ['\\sum_{i=0}^{n} i', false],
      ['b_1', false],
    ]);
    observer.report([{ element: inline, top: 10, height: 20 }, { element: block, top: 40, height: 30 }]);
    expect([drawn(inline), drawn(block), drawn(last)]).toEqual([true, true, false]);
    expect(observer.observed.has(inline)).toBe(false);
    expect(getMarkdown(editor)).toBe('First $a^2$ here.\n\n$$\n\\sum_{i=0}^{n} i\n$$\n\nLast $b_1$ there.');
  });

  it('keeps the text in view where it was when a formula above it grows as it is drawn', () => {
    editor = editorIn('$$\nx\n$$\n\nBelow.');
    const [observer] = FakeIntersectionObserver.all;
    const [block] = formulas(editor);
    vi.spyOn(block, 'getBoundingClientRect').mockReturnValue({ height: 70 } as DOMRect);
    scroller.scrollTop = 500;
    const set = vi.spyOn(scroller, 'scrollTop', 'set');
    observer.report([{ element: block, top: -200, height: 20 }], 0);
    expect(set).toHaveBeenLastCalledWith(550);
  });

  it('draws a formula typed or changed after it was drawn at once, and forgets the pending ones of a closed editor', () => {
    editor = editorIn('Some $a$ text and $c$.');
    const [observer] = FakeIntersectionObserver.all;
    const [first, second] = formulas(editor);
    observer.report([{ element: first, top: 0, height: 10 }]);
    let at = -1;
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === 'inlineMath' && at === -1) at = pos;
    });
    editor.view.dispatch(editor.state.tr.setNodeMarkup(at, undefined, { latex: 'z^3' }));
    expect(formulas(editor)[0].querySelector('.katex')?.textContent).toContain('z');
    expect(observer.observed.has(second)).toBe(true);
    editor.destroy();
    expect(observer.observed.has(second)).toBe(false);
  });

  it('prints every formula, drawn on screen or not', () => {
    editor = editorIn('Near $a$.\n\nFar $b$.');
    const [near] = formulas(editor);
    FakeIntersectionObserver.all[0].report([{ element: near, top: 0, height: 10 }]);
    const root = mountPrintView(editor.view.dom.parentElement!);
    const printed = Array.from(root.querySelectorAll('.vt-math'));
    expect(printed.map(drawn)).toEqual([true, true]);
    expect(root.querySelector('.vt-math-pending')).toBeNull();
  });
});
