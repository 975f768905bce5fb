import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Plugin } from '@tiptap/pm/state';
import { TableMap, columnResizing, columnResizingPluginKey, updateColumnsOnResize } from '@tiptap/pm/tables';
import type { EditorView } from '@tiptap/pm/view';
import { MAX_WIDTH as STORED_COLUMN_MAX_WIDTH } from '../markdown/tableWidths';

interface DragStart {
  startX: number;
  startWidth: number;
}

function columnOf(doc: ProseMirrorNode, cellPos: number): { table: ProseMirrorNode; tableStart: number; map: TableMap; column: number } {
  const $cell = doc.resolve(cellPos);
  const table = $cell.node(-1);
  const tableStart = $cell.start(-1);
  const map = TableMap.get(table);
  return { table, tableStart, map, column: map.colCount(cellPos - tableStart) + $cell.nodeAfter!.attrs.colspan - 1 };
}

function currentWidth(view: EditorView, cellPos: number): number {
  const { colspan, colwidth } = view.state.doc.nodeAt(cellPos)!.attrs as { colspan: number; colwidth: number[] | null };
  const own = colwidth?.[colwidth.length - 1];
  if (own) return own;
  const dom = view.domAtPos(cellPos);
  let width = (dom.node.childNodes[dom.offset] as HTMLElement).offsetWidth;
  let parts = colspan;
  for (const known of colwidth ?? []) {
    if (known) {
      width -= known;
      parts--;
    }
  }
  return width / Math.max(1, parts);
}

function displayWidth(view: EditorView, cellPos: number, width: number, cellMinWidth: number): void {
  const { table, tableStart, column } = columnOf(view.state.doc, cellPos);
  let dom: Node | null = view.domAtPos(tableStart).node;
  while (dom && dom.nodeName !== 'TABLE') dom = dom.parentNode;
  if (!dom) return;
  updateColumnsOnResize(table, (dom as HTMLTableElement).querySelector('colgroup')!, dom as HTMLTableElement, cellMinWidth, column, width);
}

/** Writes the width into every cell covering the column, as the column's entry of each cell's list. */
function storeWidth(view: EditorView, cellPos: number, width: number): void {
  const { table, tableStart, map, column } = columnOf(view.state.doc, cellPos);
  const tr = view.state.tr;
  for (let row = 0; row < map.height; row++) {
    const index = row * map.width + column;
    if (row > 0 && map.map[index] === map.map[index - map.width]) continue;
    const pos = map.map[index];
    const attrs = table.nodeAt(pos)!.attrs;
    const entry = attrs.colspan === 1 ? 0 : column - map.colCount(pos);
    if (attrs.colwidth?.[entry] === width) continue;
    const colwidth: number[] = attrs.colwidth ? [...attrs.colwidth] : Array(attrs.colspan).fill(0);
    colwidth[entry] = width;
    tr.setNodeMarkup(tableStart + pos, null, { ...attrs, colwidth });
  }
  if (tr.docChanged) view.dispatch(tr);
}

/**
 * Starts dragging the active column handle. The width stays between the cell minimum and the
 * widest width the body keeps, so the width the user sees is the one that reloads; the column
 * is redrawn at most once per animation frame.
 */
function startColumnDrag(view: EditorView, event: MouseEvent, cellMinWidth: number): boolean {
  if (!view.editable) return false;
  const handle = columnResizingPluginKey.getState(view.state);
  if (!handle || handle.activeHandle === -1 || handle.dragging) return false;
  const win = view.dom.ownerDocument.defaultView ?? window;
  const start: DragStart = { startX: event.clientX, startWidth: currentWidth(view, handle.activeHandle) };
  view.dispatch(view.state.tr.setMeta(columnResizingPluginKey, { setDragging: start }));
  const draggedWidth = (at: MouseEvent) =>
    Math.round(Math.min(STORED_COLUMN_MAX_WIDTH, Math.max(cellMinWidth, start.startWidth + at.clientX - start.startX)));
  let frame = 0;
  let latest = event;
  const finish = (at: MouseEvent) => {
    win.removeEventListener('mouseup', finish);
    win.removeEventListener('mousemove', move);
    win.cancelAnimationFrame(frame);
    const state = columnResizingPluginKey.getState(view.state);
    if (state?.dragging) {
      storeWidth(view, state.activeHandle, draggedWidth(at));
      view.dispatch(view.state.tr.setMeta(columnResizingPluginKey, { setDragging: null }));
    }
  };
  const move = (at: MouseEvent) => {
    if (at.buttons === 0) {
      finish(at);
      return;
    }
    latest = at;
    if (frame) return;
    frame = win.requestAnimationFrame(() => {
      frame = 0;
      const state = columnResizingPluginKey.getState(view.state);
      if (state?.dragging) displayWidth(view, state.activeHandle, draggedWidth(latest), cellMinWidth);
    });
  };
  displayWidth(view, handle.activeHandle, Math.min(STORED_COLUMN_MAX_WIDTH, start.startWidth), cellMinWidth);
  win.addEventListener('mouseup', finish);
  win.addEventListener('mousemove', move);
  event.preventDefault();
  return true;
}

/** The framework's column resizing (handle tracking and drawing) with our own bounded drag. */
export function tableColumnResizing(handleWidth: number, cellMinWidth: number): Plugin {
  const base = columnResizing({ handleWidth, cellMinWidth, defaultCellMinWidth: cellMinWidth, View: null, lastColumnResizable: true });
  const props = base.spec.props!;
  return new Plugin({
    ...base.spec,
    props: {
      ...props,
      handleDOMEvents: {
        ...props.handleDOMEvents,
        mousedown: (view, event) => startColumnDrag(view, event, cellMinWidth),
      },
    },
  });
}
