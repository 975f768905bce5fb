import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode, ResolvedPos } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { CellSelection, TableMap, cellAround } from '@tiptap/pm/tables';

export type TableAlignment = 'left' | 'center' | 'right';

/** Where a cell sits: its table, the table's content start, the grid and the cell's grid rectangle. */
export interface TableCellPlace {
  table: ProseMirrorNode;
  tableStart: number;
  map: TableMap;
  /** Cell position relative to the table's content start. */
  cellPos: number;
  row: number;
  column: number;
}

export function cellPlace($cell: ResolvedPos): TableCellPlace {
  const table = $cell.node(-1);
  const tableStart = $cell.start(-1);
  const map = TableMap.get(table);
  const cellPos = $cell.pos - tableStart;
  const rect = map.findCell(cellPos);
  return { table, tableStart, map, cellPos, row: rect.top, column: rect.left };
}

/** The cell the selection's anchor or head is in, or null outside tables. */
export function selectionCell(state: EditorState, end: 'anchor' | 'head' = 'head'): TableCellPlace | null {
  const { selection } = state;
  if (selection instanceof CellSelection) return cellPlace(end === 'anchor' ? selection.$anchorCell : selection.$headCell);
  const $cell = cellAround(end === 'anchor' ? selection.$anchor : selection.$head);
  return $cell ? cellPlace($cell) : null;
}

/** Distinct cell positions (relative to the table start) covering a set of grid indices. */
function cellsAt(place: TableCellPlace, indices: Iterable<number>): number[] {
  const seen = new Set<number>();
  for (const index of indices) seen.add(place.map.map[index]);
  return [...seen].sort((a, b) => a - b);
}

function rowIndices(map: TableMap, row: number): number[] {
  return Array.from({ length: map.width }, (_, column) => row * map.width + column);
}

function columnIndices(map: TableMap, column: number): number[] {
  return Array.from({ length: map.height }, (_, row) => row * map.width + column);
}

/** Empties cells (one empty paragraph each), last first so earlier positions hold. */
function emptyCells(tr: Transaction, tableStart: number, cellPositions: readonly number[]): void {
  const paragraph = tr.doc.type.schema.nodes.paragraph;
  for (const cellPos of [...cellPositions].reverse()) {
    const cell = tr.doc.nodeAt(tableStart + cellPos);
    if (!cell) continue;
    const isEmpty = cell.childCount === 1 && cell.firstChild!.type === paragraph && cell.firstChild!.content.size === 0;
    if (!isEmpty) tr.replaceWith(tableStart + cellPos + 1, tableStart + cellPos + cell.nodeSize - 1, paragraph.create());
  }
}

/** Sets the alignment of every cell in the columns the selection touches. */
export function setTableColumnAlignment(editor: Editor, alignment: TableAlignment | null): boolean {
  const { state } = editor;
  const place = selectionCell(state);
  if (!place) return false;
  const columns = new Set<number>();
  if (state.selection instanceof CellSelection) {
    state.selection.forEachCell((_cell, pos) => {
      const rect = place.map.findCell(pos - place.tableStart);
      for (let column = rect.left; column < rect.right; column++) columns.add(column);
    });
  } else {
    const rect = place.map.findCell(place.cellPos);
    for (let column = rect.left; column < rect.right; column++) columns.add(column);
  }
  const tr = state.tr;
  for (const cellPos of cellsAt(place, [...columns].flatMap((column) => columnIndices(place.map, column)))) {
    const cell = place.table.nodeAt(cellPos)!;
    if (cell.attrs.align !== alignment) tr.setNodeMarkup(place.tableStart + cellPos, null, { ...cell.attrs, align: alignment });
  }
  editor.view.dispatch(tr);
  return true;
}

export function clearSelectedTableCells(editor: Editor): boolean {
  const { state } = editor;
  if (!(state.selection instanceof CellSelection)) return false;
  const place = selectionCell(state)!;
  const positions: number[] = [];
  state.selection.forEachCell((_cell, pos) => positions.push(pos - place.tableStart));
  const tr = state.tr;
  emptyCells(tr, place.tableStart, positions.sort((a, b) => a - b));
  editor.view.dispatch(tr);
  return true;
}

/** Empties every cell of the anchor cell's row or column. */
export function clearTableLine(editor: Editor, line: 'row' | 'column'): boolean {
  const place = selectionCell(editor.state, 'anchor');
  if (!place) return false;
  const indices = line === 'row' ? rowIndices(place.map, place.row) : columnIndices(place.map, place.column);
  const tr = editor.state.tr;
  emptyCells(tr, place.tableStart, cellsAt(place, indices));
  editor.view.dispatch(tr);
  return true;
}

function selectLine(editor: Editor, line: 'row' | 'column'): boolean {
  const place = selectionCell(editor.state);
  if (!place) return false;
  const { map, tableStart } = place;
  const [first, last] =
    line === 'row'
      ? [place.row * map.width, place.row * map.width + map.width - 1]
      : [place.column, (map.height - 1) * map.width + place.column];
  const doc = editor.state.doc;
  const selection = new CellSelection(doc.resolve(tableStart + map.map[first]), doc.resolve(tableStart + map.map[last]));
  editor.view.dispatch(editor.state.tr.setSelection(selection));
  return true;
}

export const selectTableRow = (editor: Editor) => selectLine(editor, 'row');
export const selectTableColumn = (editor: Editor) => selectLine(editor, 'column');

/** The alignment of the cursor cell, which the toolbar shows as the column's. */
export function currentColumnAlignment(state: EditorState): TableAlignment | null {
  const place = selectionCell(state);
  return (place?.table.nodeAt(place.cellPos)?.attrs.align as TableAlignment | null) ?? null;
}

/** True when the table's first row consists of header cells only. */
export function firstRowIsHeader(state: EditorState): boolean {
  const place = selectionCell(state);
  if (!place) return false;
  const header = state.schema.nodes.tableHeader;
  return cellsAt(place, rowIndices(place.map, 0)).every((pos) => place.table.nodeAt(pos)?.type === header);
}
