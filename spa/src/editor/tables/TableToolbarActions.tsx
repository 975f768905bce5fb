import type { Editor } from '@tiptap/core';
import type { TableTexts } from '../services/editorTexts';
import { IconButton } from '../toolbar/IconButton';
import { FORMATTING_TOOLBAR_ACTIONS, TABLE_ACTIONS, type TableActionKey } from './tableActions';

export interface TableActionButtonProps {
  editor: Editor;
  action: TableActionKey;
  texts: TableTexts;
  tabbable?: boolean;
}

/** One table action as a toolbar button: pressed and disabled as the selection says. */
export function TableActionButton({ editor, action: key, texts, tabbable }: TableActionButtonProps) {
  const action = TABLE_ACTIONS[key];
  return (
    <IconButton
      label={texts[key]}
      icon={action.icon}
      danger={action.danger}
      tabbable={tabbable}
      pressed={action.pressed?.(editor)}
      disabled={!action.can(editor)}
      onPress={() => action.run(editor)}
    />
  );
}

export interface TableToolbarActionsProps {
  editor: Editor;
  texts: TableTexts;
  /** False while the formatting toolbar is hidden: the buttons leave the tab order. */
  tabbable: boolean;
}

/** Row and column buttons the formatting toolbar shows while the cursor is in a table. */
export function TableToolbarActions({ editor, texts, tabbable }: TableToolbarActionsProps) {
  return (
    <>
      {FORMATTING_TOOLBAR_ACTIONS.map((key) => (
        <TableActionButton key={key} editor={editor} action={key} texts={texts} tabbable={tabbable} />
      ))}
    </>
  );
}
