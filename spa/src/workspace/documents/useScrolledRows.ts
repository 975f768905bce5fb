import { useEffect, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { visibleRows, type RowWindow } from '../../library/pages/useWindowedRows';

interface Viewport {
  /** The first row at the top of the view. */
  topRow: number;
  height: number;
}

/**
 * The rows of a list of fixed-height rows inside its own scrolling element
 * that are in view (and a few around), so a tree of ten thousand rows mounts
 * only a screenful. Only the scroll offset in whole rows and the element's
 * height are state: a change of the row count re-renders nothing extra.
 * Until the element is first laid out, the window's height stands in for the
 * element's and only the rows that may be in view mount: the first frame
 * draws no more than it shows, and the rows around follow in the next.
 */
export function useScrolledRows(scroller: RefObject<HTMLElement | null>, count: number, rowHeight: number): RowWindow {
  const [viewport, setViewport] = useState<Viewport>({ topRow: 0, height: 0 });
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    let frame = 0;
    let height = 0;
    const apply = () => {
      const next = { topRow: Math.floor(element.scrollTop / rowHeight), height };
      setViewport((previous) => (previous.topRow === next.topRow && previous.height === next.height ? previous : next));
    };
    // Rows scrolled into view are rendered in the same frame, before it is painted.
    const update = () => {
      frame = 0;
      flushSync(apply);
    };
    const onScroll = () => {
      if (!frame) frame = requestAnimationFrame(update);
    };
    const onResize = () => {
      height = element.clientHeight;
      onScroll();
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    window.addEventListener('resize', onResize);
    // The observer reports the element's first size once the frame has laid it out, so mounting forces no layout.
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(onResize);
    if (resize) resize.observe(element);
    else {
      height = element.clientHeight;
      apply();
    }
    return () => {
      if (frame) cancelAnimationFrame(frame);
      element.removeEventListener('scroll', onScroll);
      window.removeEventListener('resize', onResize);
      resize?.disconnect();
    };
  }, [scroller, rowHeight]);
  if (viewport.height === 0) {
    const inView = Math.ceil(window.innerHeight / rowHeight) + 1;
    return { first: Math.min(viewport.topRow, count), last: Math.min(count, viewport.topRow + inView) };
  }
  return visibleRows(count, rowHeight, -viewport.topRow * rowHeight, viewport.height + rowHeight);
}
