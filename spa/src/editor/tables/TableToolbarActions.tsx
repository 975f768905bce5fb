import type { Editor } from '@tiptap/core';
import type { TableTexts } from '../services/editorTexts';
import { IconButton } from '../toolbar/IconButton';
import { FORMATTING_TOOLBAR_ACTIONS, TABLE_ACTIONS } from './tableActions';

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
      {FORMATTING_TOOLBAR_ACTIONS.map((key) => {
        const action = TABLE_ACTIONS[key];
        return (
          <IconButton
            key={key}
            label={texts[key]}
            icon={action.icon}
            danger={action.danger}
            tabbable={tabbable}
            disabled={!action.can(editor)}
            onPress={() => action.run(editor)}
          />
        );
      })}
    </>
  );
}
