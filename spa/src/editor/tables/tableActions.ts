import type { Editor } from '@tiptap/core';
import { CellSelection } from '@tiptap/pm/tables';
import {
  BetweenHorizontalEnd,
  BetweenHorizontalStart,
  BetweenVerticalEnd,
  BetweenVerticalStart,
  Columns3,
  Eraser,
  PanelTop,
  Rows3,
  Table,
  TextAlignCenter,
  TextAlignEnd,
  TextAlignStart,
  type LucideIcon,
} from 'lucide-react';
import { clearSelectedTableCells, clearTableLine, currentColumnAlignment, firstRowIsHeader, setTableColumnAlignment, type TableAlignment } from './tableCommands';

export type TableActionKey =
  | 'addRowAbove'
  | 'addRowBelow'
  | 'addColumnLeft'
  | 'addColumnRight'
  | 'setHeaderRow'
  | 'alignLeft'
  | 'alignCenter'
  | 'alignRight'
  | 'clearSelectedCells'
  | 'clearRow'
  | 'clearColumn'
  | 'deleteRow'
  | 'deleteColumn'
  | 'deleteTable';

export interface TableAction {
  key: TableActionKey;
  icon: LucideIcon;
  /** Destructive actions are drawn in red. */
  danger?: boolean;
  /** Whether the action can run at the current selection. */
  can: (editor: Editor) => boolean;
  run: (editor: Editor) => void;
  /** Shown pressed (header row, the current column's alignment). */
  pressed?: (editor: Editor) => boolean;
  /** Listed only while it applies (clearing a cell selection). */
  shown?: (editor: Editor) => boolean;
}

const inTable = (editor: Editor) => editor.isEditable && editor.isActive('table');
const hasCellSelection = (editor: Editor) => editor.state.selection instanceof CellSelection;

function align(key: TableActionKey, icon: LucideIcon, alignment: TableAlignment): TableAction {
  return {
    key,
    icon,
    can: inTable,
    run: (editor) => {
      editor.commands.focus();
      setTableColumnAlignment(editor, alignment);
    },
    pressed: (editor) => currentColumnAlignment(editor.state) === alignment,
  };
}

const focused = (editor: Editor) => editor.chain().focus();

export const TABLE_ACTIONS: Record<TableActionKey, TableAction> = {
  addRowAbove: { key: 'addRowAbove', icon: BetweenHorizontalStart, can: (e) => e.can().addRowBefore(), run: (e) => focused(e).addRowBefore().run() },
  addRowBelow: { key: 'addRowBelow', icon: BetweenHorizontalEnd, can: (e) => e.can().addRowAfter(), run: (e) => focused(e).addRowAfter().run() },
  addColumnLeft: { key: 'addColumnLeft', icon: BetweenVerticalStart, can: (e) => e.can().addColumnBefore(), run: (e) => focused(e).addColumnBefore().run() },
  addColumnRight: { key: 'addColumnRight', icon: BetweenVerticalEnd, can: (e) => e.can().addColumnAfter(), run: (e) => focused(e).addColumnAfter().run() },
  // The tools only turn a header row on, never off.
  setHeaderRow: {
    key: 'setHeaderRow',
    icon: PanelTop,
    can: (e) => inTable(e) && !firstRowIsHeader(e.state) && e.can().toggleHeaderRow(),
    run: (e) => {
      if (!firstRowIsHeader(e.state)) focused(e).toggleHeaderRow().run();
    },
    pressed: (e) => firstRowIsHeader(e.state),
  },
  alignLeft: align('alignLeft', TextAlignStart, 'left'),
  alignCenter: align('alignCenter', TextAlignCenter, 'center'),
  alignRight: align('alignRight', TextAlignEnd, 'right'),
  clearSelectedCells: {
    key: 'clearSelectedCells',
    icon: Eraser,
    can: (e) => inTable(e) && hasCellSelection(e),
    run: (e) => {
      e.commands.focus();
      clearSelectedTableCells(e);
    },
    shown: hasCellSelection,
  },
  clearRow: { key: 'clearRow', icon: Rows3, can: inTable, run: (e) => (e.commands.focus(), clearTableLine(e, 'row')) },
  clearColumn: { key: 'clearColumn', icon: Columns3, can: inTable, run: (e) => (e.commands.focus(), clearTableLine(e, 'column')) },
  deleteRow: { key: 'deleteRow', icon: Rows3, danger: true, can: (e) => e.can().deleteRow(), run: (e) => focused(e).deleteRow().run() },
  deleteColumn: { key: 'deleteColumn', icon: Columns3, danger: true, can: (e) => e.can().deleteColumn(), run: (e) => focused(e).deleteColumn().run() },
  deleteTable: { key: 'deleteTable', icon: Table, danger: true, can: (e) => e.can().deleteTable(), run: (e) => focused(e).deleteTable().run() },
};

export const CONTEXT_TOOLBAR_ACTIONS: readonly (TableActionKey | 'separator')[] = [
  'addRowAbove',
  'addRowBelow',
  'addColumnLeft',
  'addColumnRight',
  'separator',
  'setHeaderRow',
  'alignLeft',
  'alignCenter',
  'alignRight',
  'clearSelectedCells',
  'separator',
  'deleteRow',
  'deleteColumn',
  'deleteTable',
];

export const CONTEXT_MENU_ACTIONS: readonly TableActionKey[] = [
  'addRowAbove',
  'addRowBelow',
  'addColumnLeft',
  'addColumnRight',
  'setHeaderRow',
  'alignLeft',
  'alignCenter',
  'alignRight',
  'clearSelectedCells',
  'clearRow',
  'clearColumn',
  'deleteRow',
  'deleteColumn',
  'deleteTable',
];

export const FORMATTING_TOOLBAR_ACTIONS: readonly TableActionKey[] = ['addRowBelow', 'addColumnRight', 'deleteRow', 'deleteColumn'];
