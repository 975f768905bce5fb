import { useEffect, useState, type RefObject } from 'react';
import { visibleRows, type RowWindow } from '../../library/pages/useWindowedRows';

/**
 * The rows of a list of fixed-height rows inside its own scrolling element
 * that are in view (and a few around), so a tree of ten thousand rows mounts
 * only a screenful. Before layout the window's height stands in for the element's.
 */
export function useScrolledRows(scroller: RefObject<HTMLElement | null>, count: number, rowHeight: number): RowWindow {
  const measure = () => {
    const element = scroller.current;
    const height = element && element.clientHeight > 0 ? element.clientHeight : window.innerHeight;
    return visibleRows(count, rowHeight, -(element?.scrollTop ?? 0), height);
  };
  const [rows, setRows] = useState<RowWindow>(() => visibleRows(count, rowHeight, 0, window.innerHeight));
  useEffect(() => {
    const element = scroller.current;
    let frame = 0;
    const update = () => {
      frame = 0;
      const next = measure();
      setRows((previous) => (previous.first === next.first && previous.last === next.last ? previous : next));
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(update);
    };
    update();
    element?.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    const resize = typeof ResizeObserver === 'undefined' || !element ? null : new ResizeObserver(schedule);
    resize?.observe(element!);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      element?.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
      resize?.disconnect();
    };
    // `measure` reads the element through the ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scroller, count, rowHeight]);
  return rows;
}
