import type { EditorView } from '@tiptap/pm/view';
import { blockStartingAbove, blockTop } from './placeholderRuns';

/**
 * A place in the document as the reader sees it: the top-level block at the top
 * edge of the scrolling area (its document position) and how far into that
 * block, in pixels, the edge lies. Blocks out of view are laid out with an
 * estimated height until first shown, so a pixel offset alone can point at
 * other text after a reload; the block and the offset within it cannot.
 */
export interface ScrollAnchor {
  pos: number;
  offset: number;
}

/** Reads and resolves anchors for one scrolling area. */
export interface ScrollAnchors {
  /** The anchor at the area's top edge now, or null above the first block. */
  read(): ScrollAnchor | null;
  /** The scroll offset that puts the anchor back at the top edge, or null when its block is gone. */
  scrollTopOf(anchor: ScrollAnchor): number | null;
}

function contentTop(scroller: HTMLElement): number {
  return scroller.getBoundingClientRect().top + scroller.clientTop;
}

function topLevelStart(view: EditorView, element: Element): number | null {
  try {
    const inside = view.posAtDOM(element, 0);
    const resolved = view.state.doc.resolve(inside);
    return resolved.depth >= 1 ? resolved.before(1) : inside;
  } catch {
    return null;
  }
}

export function readScrollAnchor(view: EditorView, scroller: HTMLElement): ScrollAnchor | null {
  if (view.isDestroyed) return null;
  const edge = contentTop(scroller);
  const block = blockStartingAbove(view.dom.children, edge);
  if (!block) return null;
  const pos = topLevelStart(view, block);
  if (pos === null) return null;
  return { pos, offset: edge - blockTop(block) };
}

/** The element of the top-level block holding `pos` (or starting there), if the document still has one. */
function blockElementAt(view: EditorView, pos: number): Element | null {
  const { doc } = view.state;
  if (pos >= doc.content.size) return null;
  const resolved = doc.resolve(pos);
  const start = resolved.depth >= 1 ? resolved.before(1) : pos;
  const element = view.nodeDOM(start);
  return element instanceof Element ? element : null;
}

export function scrollTopOfAnchor(view: EditorView, scroller: HTMLElement, anchor: ScrollAnchor): number | null {
  if (view.isDestroyed) return null;
  const block = blockElementAt(view, anchor.pos);
  if (!block) return null;
  return scroller.scrollTop + blockTop(block) - contentTop(scroller) + anchor.offset;
}

export function editorScrollAnchors(view: EditorView, scroller: HTMLElement): ScrollAnchors {
  return {
    read: () => readScrollAnchor(view, scroller),
    scrollTopOf: (anchor) => scrollTopOfAnchor(view, scroller, anchor),
  };
}
