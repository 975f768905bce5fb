import { useEffect, useState, type RefObject } from 'react';

const OVERSCAN_ROWS = 10;

export interface RowWindow {
  first: number;
  last: number;
}

/** The rows of a list of `count` rows of `rowHeight` px that a viewport of `viewportHeight` px shows, given the list's top edge in it. */
export function visibleRows(count: number, rowHeight: number, listTop: number, viewportHeight: number): RowWindow {
  const first = Math.max(0, Math.floor(-listTop / rowHeight) - OVERSCAN_ROWS);
  const last = Math.min(count, Math.max(first, Math.ceil((viewportHeight - listTop) / rowHeight) + OVERSCAN_ROWS));
  return { first, last };
}

/**
 * Which rows of a long list scrolled with the window to render: those in view and a few around
 * them, recomputed on scroll and resize, so a list of thousands of rows paints and scrolls as fast as a short one.
 */
export function useWindowedRows(list: RefObject<HTMLElement | null>, count: number, rowHeight: number): RowWindow {
  const [rows, setWindow] = useState<RowWindow>(() => visibleRows(count, rowHeight, 0, window.innerHeight));
  useEffect(() => {
    let frame = 0;
    const measure = () => {
      frame = 0;
      const top = list.current?.getBoundingClientRect().top ?? 0;
      const next = visibleRows(count, rowHeight, top, window.innerHeight);
      setWindow((previous) => (previous.first === next.first && previous.last === next.last ? previous : next));
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    measure();
    window.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      window.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
    };
  }, [list, count, rowHeight]);
  return rows;
}
