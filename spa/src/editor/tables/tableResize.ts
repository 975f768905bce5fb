import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { TableMap, addRow, removeColumn, removeRow, rowIsHeader, type TableRect } from '@tiptap/pm/tables';
import { selectionCell } from './tableCommands';

function hasContent(cell: ProseMirrorNode): boolean {
  let found = false;
  cell.descendants((node) => {
    if (node.isText || node.isLeaf) found = true;
    return !found;
  });
  return found;
}

/** True when shrinking the selection's table to that size would remove a cell that holds something. */
export function tableResizeLosesContent(editor: Editor, rows: number, columns: number): boolean {
  const place = selectionCell(editor.state);
  if (!place || rows < 1 || columns < 1) return false;
  const { map, table } = place;
  if (rows >= map.height && columns >= map.width) return false;
  const seen = new Set<number>();
  for (let index = 0; index < map.map.length; index++) {
    const cellPos = map.map[index];
    if (seen.has(cellPos)) continue;
    seen.add(cellPos);
    const rect = map.findCell(cellPos);
    if ((rect.top >= rows || rect.left >= columns) && hasContent(table.nodeAt(cellPos)!)) return true;
  }
  return false;
}

/** The table rectangle of the table whose content starts at `tableStart`, read from the transaction's document. */
function rectAt(tr: Transaction, tableStart: number): TableRect {
  const table = tr.doc.nodeAt(tableStart - 1)!;
  const map = TableMap.get(table);
  return { map, table, tableStart, left: 0, top: 0, right: map.width, bottom: map.height };
}

/** A new last column: header cells in header rows, plain cells elsewhere. */
function appendColumn(tr: Transaction, tableStart: number): void {
  const { map, table } = rectAt(tr, tableStart);
  const { tableHeader, tableCell } = tr.doc.type.schema.nodes;
  const rowEnds: number[] = [];
  let pos = tableStart;
  table.forEach((row) => {
    pos += row.nodeSize;
    rowEnds.push(pos - 1);
  });
  for (let row = map.height - 1; row >= 0; row--) {
    const type = rowIsHeader(map, table, row) ? tableHeader : tableCell;
    tr.insert(rowEnds[row], type.createAndFill()!);
  }
}

/**
 * Changes the size of the table whose content starts at `tableStart`: rows go from the bottom,
 * columns from the right (spanning cells lose one row or column of span), new rows copy the cell
 * kinds of the last row (plain cells under a header row) and new columns follow each row's kind.
 */
export function resizeTableInTransaction(tr: Transaction, tableStart: number, rows: number, columns: number): void {
  let rect = rectAt(tr, tableStart);
  for (let row = rect.map.height - 1; row >= rows; row--) {
    removeRow(tr, rect, row);
    rect = rectAt(tr, tableStart);
  }
  for (let column = rect.map.width - 1; column >= columns; column--) {
    removeColumn(tr, rect, column);
    rect = rectAt(tr, tableStart);
  }
  while (rect.map.height < rows) {
    addRow(tr, rect, rect.map.height);
    rect = rectAt(tr, tableStart);
  }
  while (rect.map.width < columns) {
    appendColumn(tr, tableStart);
    rect = rectAt(tr, tableStart);
  }
}

/** Puts the cursor into the cell at a grid position of the table starting at `tableStart`. */
export function selectGridCell(tr: Transaction, tableStart: number, row: number, column: number): void {
  const { map } = rectAt(tr, tableStart);
  const cellPos = tableStart + map.map[Math.min(row, map.height - 1) * map.width + Math.min(column, map.width - 1)];
  const cell = tr.doc.nodeAt(cellPos)!;
  tr.setSelection(TextSelection.near(tr.doc.resolve(cellPos + cell.nodeSize - 1), -1));
}

export function resizeTable(editor: Editor, rows: number, columns: number): boolean {
  const state: EditorState = editor.state;
  const place = selectionCell(state);
  if (!place || rows < 1 || columns < 1) return false;
  if (rows === place.map.height && columns === place.map.width) return false;
  const tr = state.tr;
  resizeTableInTransaction(tr, place.tableStart, rows, columns);
  selectGridCell(tr, place.tableStart, place.row, place.column);
  editor.view.dispatch(tr.scrollIntoView());
  return true;
}
