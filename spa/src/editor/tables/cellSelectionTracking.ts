import type { ResolvedPos } from '@tiptap/pm/model';
import { Plugin } from '@tiptap/pm/state';
import { CellSelection, cellAround, inSameTable, tableEditingKey } from '@tiptap/pm/tables';
import type { EditorView } from '@tiptap/pm/view';

function cellUnderPointer(view: EditorView, event: MouseEvent): ResolvedPos | null {
  const found = view.posAtCoords({ left: event.clientX, top: event.clientY });
  if (!found) return null;
  // Over a cell's padding the pointer is inside the cell itself rather than its text.
  const inside = found.inside >= 0 ? view.state.doc.nodeAt(found.inside) : null;
  if (inside?.type.spec.tableRole === 'cell' || inside?.type.spec.tableRole === 'header_cell') return view.state.doc.resolve(found.inside);
  return cellAround(view.state.doc.resolve(found.pos));
}

/**
 * Selecting cells by dragging with the primary button. One tracking per editor: a new press
 * ends the previous one, and so does destroying the editor. A press and release in one cell
 * leaves the cursor placement to the editor.
 */
export function createCellSelectionTracker() {
  const stops = new WeakMap<EditorView, () => void>();

  const start = (view: EditorView, event: MouseEvent): boolean => {
    stops.get(view)?.();
    if (event.button !== 0 || event.shiftKey || event.ctrlKey || event.metaKey) return false;
    const $start = cellUnderPointer(view, event);
    if (!$start) return false;
    const root = view.root as Document | ShadowRoot;
    const win = view.dom.ownerDocument.defaultView ?? window;
    let selecting = false;
    const move = (moved: Event) => {
      const pointer = moved as MouseEvent;
      const $head = cellUnderPointer(view, pointer);
      if (!selecting && (!$head || $head.pos === $start.pos)) return;
      if (!$head || !inSameTable($start, $head)) return;
      pointer.preventDefault();
      const selection = new CellSelection(view.state.doc.resolve($start.pos), view.state.doc.resolve($head.pos));
      if (selecting && view.state.selection.eq(selection)) return;
      const tr = view.state.tr.setSelection(selection);
      // While the framework's table state holds the anchor, the browser's own selection does not replace this one.
      if (!selecting) tr.setMeta(tableEditingKey, $start.pos);
      selecting = true;
      view.dispatch(tr);
    };
    const stop = () => {
      root.removeEventListener('mousemove', move);
      root.removeEventListener('dragstart', stop);
      win.removeEventListener('mouseup', stop, true);
      if (stops.get(view) === stop) stops.delete(view);
      if (!view.isDestroyed && tableEditingKey.getState(view.state) != null) view.dispatch(view.state.tr.setMeta(tableEditingKey, -1));
    };
    root.addEventListener('mousemove', move);
    root.addEventListener('dragstart', stop);
    // On the window, so a release outside the editor (or outside the page's content) ends it too.
    win.addEventListener('mouseup', stop, true);
    stops.set(view, stop);
    return false;
  };

  return {
    start,
    /** Ends the tracking of a view that goes away. */
    stop: (view: EditorView) => stops.get(view)?.(),
  };
}

/** The framework's table editing with its mouse selection replaced by ours (Shift presses stay its own). */
export function withCellSelectionTracking(editing: Plugin): Plugin {
  const tracker = createCellSelectionTracker();
  const props = editing.spec.props!;
  const frameworkPress = props.handleDOMEvents?.mousedown;
  return new Plugin({
    ...editing.spec,
    props: {
      ...props,
      handleDOMEvents: {
        ...props.handleDOMEvents,
        mousedown: (view, event) => (event.shiftKey ? Boolean(frameworkPress?.call(editing, view, event)) : tracker.start(view, event)),
      },
    },
    view: (view) => ({ destroy: () => tracker.stop(view) }),
  });
}
