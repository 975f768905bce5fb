import type { EditorView } from '@tiptap/pm/view';
import { lastBlockStartingAbove } from '../document/placeholderRuns';

/** A span of whole top-level blocks, as document positions (before the first, after the last). */
export interface BlockSpan {
  from: number;
  to: number;
}

const clipsVertically = (element: Element) => {
  const { overflowY } = getComputedStyle(element);
  return overflowY !== 'visible';
};

/** The part of the screen where the view can show anything: the window narrowed by every clipping ancestor. */
function visibleBand(view: EditorView): { top: number; bottom: number } {
  const win = view.dom.ownerDocument.defaultView ?? window;
  let top = 0;
  let bottom = win.innerHeight;
  for (let at = view.dom.parentElement; at && at !== at.ownerDocument.documentElement; at = at.parentElement) {
    if (!clipsVertically(at)) continue;
    const rect = at.getBoundingClientRect();
    top = Math.max(top, rect.top);
    bottom = Math.min(bottom, rect.bottom);
  }
  return { top, bottom: Math.max(top, bottom) };
}

/** The position before the top-level block drawn as `element` (or at the end of the document). */
function blockStart(view: EditorView, element: Element | undefined): number {
  if (!element) return view.state.doc.content.size;
  const $pos = view.state.doc.resolve(view.posAtDOM(element, 0));
  return $pos.depth > 0 ? $pos.before(1) : $pos.pos;
}

/**
 * The top-level blocks of the view that lie on screen or within `screens` screen heights of it,
 * or null when the view is not laid out (hidden, or no layout engine), where nothing can be
 * told about what is seen.
 */
export function blocksNearScreen(view: EditorView, screens: number): BlockSpan | null {
  const dom = view.dom;
  if (dom.getBoundingClientRect().height === 0) return null;
  // The live list: copying tens of thousands of elements out would cost more than the whole search.
  const children = dom.children;
  const band = visibleBand(view);
  const ahead = (band.bottom - band.top || (dom.ownerDocument.defaultView ?? window).innerHeight) * screens;
  const top = band.top - ahead;
  const bottom = band.bottom + ahead;
  // Blocks far from the view are placeholders grouped into runs, most of them not displayed:
  // where each starts on screen is asked of the runs, not of its own (empty) box.
  const first = Math.max(0, lastBlockStartingAbove(children, top));
  const end = Math.max(first, lastBlockStartingAbove(children, bottom) + 1);
  try {
    return { from: blockStart(view, children[first]), to: blockStart(view, children[end]) };
  } catch {
    // A DOM the view is still redrawing cannot be read; the next measurement will.
    return null;
  }
}

export const spanCovers = (outer: BlockSpan, inner: BlockSpan) => outer.from <= inner.from && outer.to >= inner.to;
