export const MENU_WINDOW_MARGIN = 8;

export interface MenuSize {
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

/**
 * Where a menu opened at (x, y) goes so that it stays inside the window: to
 * the left of x when it would overflow on the right, above y when it would
 * overflow below, then clamped into the margin.
 */
export function placeMenu(x: number, y: number, size: MenuSize, viewport: Viewport, margin = MENU_WINDOW_MARGIN): { left: number; top: number } {
  let left = x + size.width + margin > viewport.width ? x - size.width : x;
  let top = y + size.height + margin > viewport.height ? y - size.height : y;
  left = Math.min(Math.max(left, margin), Math.max(margin, viewport.width - size.width - margin));
  top = Math.min(Math.max(top, margin), Math.max(margin, viewport.height - size.height - margin));
  return { left, top };
}

export interface SeparatedItem {
  danger?: boolean;
  separatorBefore?: boolean;
}

/** Separators: where asked, and before the first destructive item that follows a harmless one. */
export function separatorFlags(items: readonly SeparatedItem[]): boolean[] {
  let dangerSeparated = false;
  return items.map((item, index) => {
    if (index === 0) return false;
    if (item.separatorBefore) return true;
    if (item.danger && !dangerSeparated && !items[index - 1].danger) {
      dangerSeparated = true;
      return true;
    }
    return false;
  });
}

/** Index of the next enabled item in a direction, wrapping around; -1 when none is enabled. */
export function nextEnabledIndex(disabled: readonly boolean[], from: number, step: 1 | -1): number {
  const count = disabled.length;
  for (let i = 1; i <= count; i += 1) {
    const index = (((from + step * i) % count) + count) % count;
    if (!disabled[index]) return index;
  }
  return -1;
}
