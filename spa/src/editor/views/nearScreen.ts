// Defers costly drawing of an element until it comes within a screen of the
// visible part of its scrolling area. An element above the visible part that
// changes height when drawn moves the scroll position by as much, so the text
// the reader is looking at stays put.

type Draw = () => void;

/** How far beyond the visible part of the scrolling area elements are drawn ahead. */
const AHEAD = '100% 0px';

const draws = new Map<Element, Draw>();
const observedBy = new Map<Element, IntersectionObserver>();
const observers = new WeakMap<Element, IntersectionObserver>();
let viewportObserver: IntersectionObserver | null = null;
const scrollers = new WeakMap<Element, Element | null>();
let waiting: Array<{ element: Element; within: Element }> = [];
let frame: number | null = null;

function scrollingAncestor(element: Element): Element | null {
  for (let at = element.parentElement; at && at !== document.documentElement; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === 'auto' || overflowY === 'scroll') return at;
  }
  return null;
}

function drawNear(entries: IntersectionObserverEntry[], root: Element | null): void {
  const near = entries.filter((entry) => entry.isIntersecting && draws.has(entry.target));
  const visibleTop = near[0]?.rootBounds?.top;
  if (visibleTop === undefined) return;
  const above = near.filter((entry) => entry.boundingClientRect.bottom <= visibleTop);
  const heightBefore = above.reduce((sum, entry) => sum + entry.boundingClientRect.height, 0);
  for (const { target } of near) {
    const draw = draws.get(target);
    forgetDraw(target);
    draw?.();
  }
  if (above.length === 0) return;
  const heightAfter = above.reduce((sum, { target }) => sum + target.getBoundingClientRect().height, 0);
  const scroller = root ?? document.scrollingElement;
  if (scroller) scroller.scrollTop += heightAfter - heightBefore;
}

function observerFor(root: Element | null): IntersectionObserver {
  const make = () => new IntersectionObserver((entries) => drawNear(entries, root), { root, rootMargin: AHEAD });
  if (root === null) return (viewportObserver ??= make());
  let observer = observers.get(root);
  if (!observer) {
    observer = make();
    observers.set(root, observer);
  }
  return observer;
}

function observeWaiting(): void {
  frame = null;
  const batch = waiting;
  waiting = [];
  for (const { element, within } of batch) {
    if (!draws.has(element) || observedBy.has(element)) continue;
    // An element not in the page yet (its editor is still being placed) waits for the next frame.
    if (!element.isConnected) {
      waiting.push({ element, within });
      continue;
    }
    let scroller = scrollers.get(within);
    if (scroller === undefined) {
      scroller = scrollingAncestor(within);
      scrollers.set(within, scroller);
    }
    const observer = observerFor(scroller);
    observedBy.set(element, observer);
    observer.observe(element);
  }
  if (waiting.length > 0) frame = requestAnimationFrame(observeWaiting);
}

/**
 * Runs `draw` once `element` comes near the screen; `within` is an element of
 * the same scrolling area (the editor's own element), whose scrolling
 * ancestor is looked up once. Without intersection observers it draws at once.
 */
export function drawWhenNearScreen(element: Element, within: Element, draw: Draw): void {
  if (typeof IntersectionObserver === 'undefined' || typeof requestAnimationFrame === 'undefined') {
    draw();
    return;
  }
  draws.set(element, draw);
  waiting.push({ element, within });
  frame ??= requestAnimationFrame(observeWaiting);
}

/** Forgets a pending draw: the element is going away. */
export function forgetDraw(element: Element): void {
  draws.delete(element);
  observedBy.get(element)?.unobserve(element);
  observedBy.delete(element);
}
