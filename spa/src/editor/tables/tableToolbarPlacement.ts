export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Band {
  left: number;
  right: number;
}

export interface TableToolbarPlacement {
  /** Centre of the toolbar; `below` puts its top edge at y, otherwise its bottom edge. */
  toolbar: { x: number; y: number; below: boolean };
  rowHandle: { x: number; y: number; height: number };
  rowAdd: { x: number; y: number };
  columnHandle: { x: number; y: number; width: number };
  columnAdd: { x: number; y: number };
}

export const TOOL_MARGIN = 8;
const NEAR_TOP = 64;

/** Keeps a value within two bounds; the lower bound wins when they cross. */
const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

/**
 * Where the table toolbar and its handles go, from the visible area V (the window narrowed by
 * every scrolling or clipping ancestor) and the horizontal band H (V narrowed by the nearest
 * horizontally scrolling ancestor). Null hides them: the table or the cell is out of V
 * vertically, or the cell out of H horizontally.
 */
export function placeTableToolbar(visible: Box, band: Band, table: Box, row: Box, cell: Box): TableToolbarPlacement | null {
  const outsideVertically = (box: Box) => box.bottom < visible.top || box.top > visible.bottom;
  if (outsideVertically(table) || outsideVertically(cell) || cell.right < band.left || cell.left > band.right) return null;
  const nearTop = table.top - visible.top < NEAR_TOP;
  const toolbarY = nearTop
    ? visible.top + TOOL_MARGIN
    : clamp(table.top - TOOL_MARGIN, visible.top + TOOL_MARGIN, Math.max(visible.top + TOOL_MARGIN, visible.bottom - 56));
  const handleX = (x: number) => clamp(x, visible.left + TOOL_MARGIN, visible.right - 32);
  const rowY = clamp(row.top, visible.top, visible.bottom - 24);
  const columnX = clamp(cell.left, band.left, band.right - 24);
  const columnY = clamp(table.top - 28, visible.top + TOOL_MARGIN, visible.bottom - 32);
  return {
    toolbar: { x: clamp((table.left + table.right) / 2, visible.left + TOOL_MARGIN, visible.right - TOOL_MARGIN), y: toolbarY, below: nearTop },
    rowHandle: { x: handleX(row.left - 28), y: rowY, height: Math.max(24, Math.min(row.bottom, visible.bottom) - rowY) },
    rowAdd: { x: handleX(row.left - 52), y: clamp((row.top + row.bottom) / 2 - 12, visible.top + TOOL_MARGIN, visible.bottom - 32) },
    columnHandle: { x: columnX, y: columnY, width: Math.max(24, Math.min(cell.right - cell.left, band.right - columnX)) },
    columnAdd: { x: clamp(cell.right - 12, band.left, band.right - 32), y: columnY },
  };
}

/**
 * An ancestor that scrolls only sideways (a table wrapper) computes its vertical overflow as
 * "auto" too; it clips vertically only when its content is taller than it.
 */
function clipsVertically(element: Element, style: CSSStyleDeclaration): boolean {
  if (style.overflowY === 'visible') return false;
  return style.overflowY !== 'auto' || element.scrollHeight > element.clientHeight;
}

function scrollsHorizontally(style: CSSStyleDeclaration): boolean {
  return style.overflowX === 'auto' || style.overflowX === 'scroll' || style.overflowX === 'hidden';
}

/** V and H for an element, measured from its scrolling and clipping ancestors. */
export function visibleAreaOf(element: Element): { visible: Box; band: Band } {
  const view = element.ownerDocument.defaultView ?? window;
  const visible: Box = { left: 0, top: 0, right: view.innerWidth, bottom: view.innerHeight };
  let band: Band | null = null;
  for (let ancestor = element.parentElement; ancestor && ancestor !== element.ownerDocument.body; ancestor = ancestor.parentElement) {
    const style = view.getComputedStyle(ancestor);
    const rect = ancestor.getBoundingClientRect();
    if (!band && scrollsHorizontally(style)) band = { left: rect.left, right: rect.right };
    if (clipsVertically(ancestor, style)) {
      visible.left = Math.max(visible.left, rect.left);
      visible.top = Math.max(visible.top, rect.top);
      visible.right = Math.min(visible.right, rect.right);
      visible.bottom = Math.min(visible.bottom, rect.bottom);
    }
  }
  const narrowed = band ? { left: Math.max(visible.left, band.left), right: Math.min(visible.right, band.right) } : { left: visible.left, right: visible.right };
  return { visible, band: narrowed };
}
