import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { CellSelection, cellAround } from '@tiptap/pm/tables';
import { createElement } from 'react';
import type { TableTexts } from '../services/editorTexts';
import { ContextMenu, type ContextMenuItem } from '../toolbar/ContextMenu';
import { CONTEXT_MENU_ACTIONS, TABLE_ACTIONS } from './tableActions';

export interface TableMenuPosition {
  x: number;
  y: number;
}

/**
 * A right click inside the editor: when it lands in a table cell, the system menu is suppressed,
 * the selection moves there (unless a cell selection already holds that cell) and the menu's
 * position is answered; anywhere else null, and the system menu shows.
 */
export function openTableContextMenu(editor: Editor, event: MouseEvent): TableMenuPosition | null {
  if (editor.isDestroyed || !editor.isEditable) return null;
  const { view } = editor;
  const found = view.posAtCoords({ left: event.clientX, top: event.clientY });
  if (!found) return null;
  const $pos = view.state.doc.resolve(found.pos);
  const $cell = cellAround($pos);
  if (!$cell) return null;
  event.preventDefault();
  const { selection } = view.state;
  let insideSelection = false;
  if (selection instanceof CellSelection) selection.forEachCell((_cell, pos) => (insideSelection ||= pos === $cell.pos));
  if (!insideSelection) view.dispatch(view.state.tr.setSelection(TextSelection.near($pos)));
  view.focus();
  return { x: event.clientX, y: event.clientY };
}

export function tableContextMenuItems(editor: Editor, texts: TableTexts): ContextMenuItem[] {
  return CONTEXT_MENU_ACTIONS.flatMap((key) => {
    const action = TABLE_ACTIONS[key];
    if (action.shown && !action.shown(editor)) return [];
    return [
      {
        key,
        label: texts[key],
        icon: createElement(action.icon, { size: 14 }),
        danger: action.danger,
        disabled: !action.can(editor),
        onSelect: () => action.run(editor),
      },
    ];
  });
}

export interface TableContextMenuProps {
  editor: Editor;
  position: TableMenuPosition;
  texts: TableTexts;
  onClose: () => void;
}

/** "Table actions" at the pointer. */
export function TableContextMenu({ editor, position, texts, onClose }: TableContextMenuProps) {
  return <ContextMenu x={position.x} y={position.y} items={tableContextMenuItems(editor, texts)} onClose={onClose} label={texts.actions} />;
}
