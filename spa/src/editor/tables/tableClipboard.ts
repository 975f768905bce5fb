import type { Editor } from '@tiptap/core';
import type { Slice } from '@tiptap/pm/model';
import { CellSelection, TableMap, cellAround } from '@tiptap/pm/tables';
import { codecOf, sliceAsDocument } from '../markdown/bridge';
import { cellPlace } from './tableCommands';
import { resizeTableInTransaction, selectGridCell } from './tableResize';
import { readTabularClipboard, type TabularGrid } from './tabularClipboard';

/**
 * Pastes a grid of texts from the cursor cell (or the top-left cell of a cell selection) on,
 * growing the table to fit; outside a table a new table of the grid's size comes first.
 * One transaction, so one undo takes the whole paste back.
 */
export function pasteTableGrid(editor: Editor, grid: TabularGrid): boolean {
  const { state } = editor;
  const rows = grid.length;
  const columns = grid[0]?.length ?? 0;
  if (rows === 0 || columns === 0 || !editor.isEditable) return false;
  const tr = state.tr;
  const { selection } = state;
  const $start = selection instanceof CellSelection ? topLeftCell(selection) : cellAround(selection.$from);
  let tableStart: number;
  let startRow = 0;
  let startColumn = 0;
  if ($start) {
    const place = cellPlace($start);
    tableStart = place.tableStart;
    startRow = place.row;
    startColumn = place.column;
    resizeTableInTransaction(tr, tableStart, Math.max(place.map.height, startRow + rows), Math.max(place.map.width, startColumn + columns));
  } else {
    const { table, tableRow, tableHeader, tableCell } = state.schema.nodes;
    const row = (type: typeof tableCell) => tableRow.create(null, Array.from({ length: columns }, () => type.createAndFill()!));
    const inserted = table.create(null, Array.from({ length: rows }, (_, index) => row(index === 0 ? tableHeader : tableCell)));
    tr.replaceSelectionWith(inserted);
    // The table lands where the last step put new content (after the paragraph when the cursor was at its end).
    let found = -1;
    tr.mapping.maps[tr.mapping.maps.length - 1]?.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      tr.doc.nodesBetween(newStart, newEnd, (node, pos) => {
        if (found === -1 && node === inserted) found = pos;
        return found === -1;
      });
    });
    if (found === -1) return false;
    tableStart = found + 1;
  }
  const tableNode = tr.doc.nodeAt(tableStart - 1)!;
  const map = TableMap.get(tableNode);
  // Several grid positions on one spanning cell: the first one wins.
  const texts = new Map<number, string>();
  grid.forEach((line, r) =>
    line.forEach((text, c) => {
      const cellPos = map.map[(startRow + r) * map.width + startColumn + c];
      if (!texts.has(cellPos)) texts.set(cellPos, text);
    }),
  );
  const { paragraph } = state.schema.nodes;
  for (const cellPos of [...texts.keys()].sort((a, b) => b - a)) {
    const cell = tableNode.nodeAt(cellPos)!;
    const text = texts.get(cellPos)!;
    const from = tableStart + cellPos + 1;
    tr.replaceWith(from, from + cell.content.size, paragraph.create(null, text ? state.schema.text(text) : null));
  }
  selectGridCell(tr, tableStart, startRow + rows - 1, startColumn + columns - 1);
  editor.view.dispatch(tr.scrollIntoView());
  return true;
}

function topLeftCell(selection: CellSelection) {
  const { $anchorCell, $headCell } = selection;
  const anchor = cellPlace($anchorCell);
  const head = cellPlace($headCell);
  const row = Math.min(anchor.row, head.row);
  const column = Math.min(anchor.column, head.column);
  return selection.$anchorCell.doc.resolve(anchor.tableStart + anchor.map.map[row * anchor.map.width + column]);
}

/** A copied table, or copied table rows, in the stored Markdown form; null for any other content. */
export function tableClipboardMarkdown(editor: Editor, slice: Slice): string | null {
  const { content } = slice;
  if (content.childCount === 0) return null;
  const isTable = content.childCount === 1 && content.firstChild!.type.name === 'table';
  let onlyRows = true;
  content.forEach((node) => {
    if (node.type.name !== 'tableRow') onlyRows = false;
  });
  if (!isTable && !onlyRows) return null;
  const { schema } = editor;
  const doc = isTable ? sliceAsDocument(schema, content) : schema.topNodeType.create(null, schema.nodes.table.create(null, content));
  return codecOf(editor).serialize(doc);
}

/**
 * The table step of a paste: clipboard content that forms table cells goes into the table (or a
 * new one) and the paste is done; anything else, and anything pasted into code, is left to the
 * editor's own paste.
 */
export function pasteTabularClipboard(editor: Editor, clipboard: DataTransfer | null): boolean {
  if (!clipboard || editor.isActive('codeBlock')) return false;
  const grid = readTabularClipboard(clipboard.getData('text/plain'), clipboard.getData('text/html'));
  return grid ? pasteTableGrid(editor, grid) : false;
}
