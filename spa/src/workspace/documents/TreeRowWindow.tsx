import { useRef, type HTMLAttributes, type ReactNode, type RefObject } from 'react';
import { TREE_ROW_HEIGHT, treeRowId } from './treeRowViews';
import { useScrolledRows } from './useScrolledRows';

interface TreeRowWindowProps extends Omit<HTMLAttributes<HTMLDivElement>, 'children'> {
  scroller: RefObject<HTMLDivElement | null>;
  count: number;
  /** The row model's focused row, or -1. */
  focusIndex: number;
  /** Draws the row at `index` of the row model; called only for rows in and around view. */
  renderRow: (index: number) => ReactNode;
  /** Drawn after the rows, inside the scrolling element. */
  children?: ReactNode;
}

/**
 * The tree's scrolling element with the rows in and around view. Scrolling
 * re-renders only this component, and of its rows only those entering the
 * window mount: the panel around it, its header and its row model stay as they are.
 */
export function TreeRowWindow({ scroller, count, focusIndex, renderRow, children, ...element }: TreeRowWindowProps) {
  const window_ = useScrolledRows(scroller, count, TREE_ROW_HEIGHT);
  // While only the scroll moves (the same `renderRow`), rows still in the window keep the elements drawn before, which
  // React passes over without a look: a scroll frame makes elements for the rows entering the window alone.
  const drawn = useRef<{ renderRow: TreeRowWindowProps['renderRow']; first: number; rows: ReactNode[] }>({ renderRow, first: 0, rows: [] });
  const before = drawn.current;
  const rows: ReactNode[] = [];
  for (let index = window_.first; index < window_.last; index++) {
    const kept = before.renderRow === renderRow ? before.rows[index - before.first] : undefined;
    rows.push(kept === undefined ? renderRow(index) : kept);
  }
  drawn.current = { renderRow, first: window_.first, rows };
  return (
    <div ref={scroller} {...element} aria-activedescendant={focusIndex >= window_.first && focusIndex < window_.last ? treeRowId(focusIndex) : undefined}>
      {/* The rows sit in the normal flow below a padding as tall as the rows above them, so scrolling styles no row
          afresh: a row keeps its place in the flow as rows above it leave the window. */}
      <div className="[contain:size_layout_style]" style={{ height: Math.max(count * TREE_ROW_HEIGHT, 1), paddingTop: window_.first * TREE_ROW_HEIGHT }}>
        {rows}
      </div>
      {children}
    </div>
  );
}
