import { useEffect, useRef, useState, type RefObject } from 'react';
import { hiddenNavItems, shouldCollapseBrand, type NavItemKey } from './navFolding';

export interface NavFoldingRefs {
  row: RefObject<HTMLDivElement | null>;
  nav: RefObject<HTMLElement | null>;
  measure: RefObject<HTMLDivElement | null>;
  right: RefObject<HTMLDivElement | null>;
  brand: RefObject<HTMLAnchorElement | null>;
}

function width(element: Element | null | undefined): number {
  return element ? element.getBoundingClientRect().width : 0;
}

function pixels(value: string): number {
  const parsed = Number.parseFloat(value);
  return Number.isFinite(parsed) ? parsed : 0;
}

/**
 * Measures the header and answers which navigation items fold into "More" and
 * whether the brand text collapses. Measuring waits for the next frame, so a
 * re-render caused by an answer never feeds back into the same observation.
 */
export function useNavFolding(items: readonly NavItemKey[]) {
  const refs: NavFoldingRefs = {
    row: useRef<HTMLDivElement>(null),
    nav: useRef<HTMLElement>(null),
    measure: useRef<HTMLDivElement>(null),
    right: useRef<HTMLDivElement>(null),
    brand: useRef<HTMLAnchorElement>(null),
  };
  const [hidden, setHidden] = useState<ReadonlySet<NavItemKey>>(() => new Set());
  const [brandCollapsed, setBrandCollapsed] = useState(false);
  const collapsedRef = useRef(false);
  collapsedRef.current = brandCollapsed;
  const itemsKey = items.join(' ');

  useEffect(() => {
    const { row, nav, measure, right, brand } = refs;
    let frame = 0;
    const run = () => {
      frame = 0;
      const rowElement = row.current;
      const measureElement = measure.current;
      // Nothing laid out (a hidden window, or no layout engine): keep the current answer.
      if (!rowElement || !measureElement || width(measureElement) === 0) return;
      const widths: Partial<Record<NavItemKey, number>> = {};
      for (const key of items) widths[key] = width(measureElement.querySelector(`[data-measure="${key}"]`));
      const moreWidth = width(measureElement.querySelector('[data-measure="more"]'));
      const navElement = nav.current;
      const navDisplayed = !!navElement && getComputedStyle(navElement).display !== 'none';
      if (navDisplayed) {
        setHidden((previous) => hiddenNavItems({ items, widths, moreWidth, available: width(navElement) }, previous));
      }
      const style = getComputedStyle(rowElement);
      setBrandCollapsed(
        shouldCollapseBrand({
          rowPadding: pixels(style.paddingLeft) + pixels(style.paddingRight),
          rowInnerWidth: rowElement.clientWidth,
          columnGap: pixels(style.columnGap),
          brandLinkWidth: width(brand.current),
          brandTextWidth: width(measureElement.querySelector('[data-measure="brand"]')),
          rightClusterWidth: width(right.current),
          moreWidth,
          navDisplayed,
          collapsed: collapsedRef.current,
        }),
      );
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(run);
    };
    schedule();
    if (typeof ResizeObserver === 'undefined') return () => cancelAnimationFrame(frame);
    const observer = new ResizeObserver(schedule);
    for (const ref of [row, nav, measure, right, brand]) if (ref.current) observer.observe(ref.current);
    return () => {
      observer.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
    // The refs are stable objects; the items change only with their key.
  }, [itemsKey]);

  return { refs, hidden, brandCollapsed };
}
