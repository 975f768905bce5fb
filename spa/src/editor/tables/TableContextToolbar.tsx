import type { Editor } from '@tiptap/core';
import { GripHorizontal, GripVertical, Plus } from 'lucide-react';
import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import type { FormatText, TableTexts } from '../services/editorTexts';
import { CONTEXT_TOOLBAR_ACTIONS, TABLE_ACTIONS } from './tableActions';
import { selectTableColumn, selectTableRow, selectionCell } from './tableCommands';
import { TableResizePicker } from './TableResizePicker';
import { TableActionButton } from './TableToolbarActions';
import { placeTableToolbar, visibleAreaOf, type TableToolbarPlacement } from './tableToolbarPlacement';

export interface TableContextToolbarProps {
  editor: Editor;
  texts: TableTexts;
  formatText: FormatText;
  confirm: (message: string) => Promise<boolean>;
}

/** Measures the selection's table, row and cell, or null when the selection is not in a visible cell. */
function measure(editor: Editor): TableToolbarPlacement | null {
  if (editor.isDestroyed || !editor.isEditable) return null;
  const place = selectionCell(editor.state);
  if (!place) return null;
  const cell = editor.view.nodeDOM(place.tableStart + place.cellPos);
  if (!(cell instanceof HTMLElement)) return null;
  const row = cell.parentElement;
  const table = cell.closest('table');
  if (!row || !table) return null;
  const { visible, band } = visibleAreaOf(table);
  return placeTableToolbar(visible, band, table.getBoundingClientRect(), row.getBoundingClientRect(), cell.getBoundingClientRect());
}

/** Recomputes the placement at most once per animation frame after selection, document, resize and scroll changes. */
function useTablePlacement(editor: Editor): TableToolbarPlacement | null {
  const [placement, setPlacement] = useState<TableToolbarPlacement | null>(null);
  useEffect(() => {
    let frame = 0;
    const schedule = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        setPlacement(measure(editor));
      });
    };
    schedule();
    editor.on('selectionUpdate', schedule);
    editor.on('transaction', schedule);
    window.addEventListener('resize', schedule);
    window.addEventListener('scroll', schedule, true);
    return () => {
      cancelAnimationFrame(frame);
      editor.off('selectionUpdate', schedule);
      editor.off('transaction', schedule);
      window.removeEventListener('resize', schedule);
      window.removeEventListener('scroll', schedule, true);
    };
  }, [editor]);
  return placement;
}

function HandleButton({ label, style, onPress, children }: { label: string; style: CSSProperties; onPress: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      style={style}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPress}
      className="vt-table-handle fixed flex items-center justify-center rounded-md border border-neutral-200 bg-white/95 text-neutral-500 shadow-sm hover:bg-neutral-100 dark:border-neutral-700 dark:bg-neutral-900/95 dark:text-neutral-300"
    >
      {children}
    </button>
  );
}

/** The floating table toolbar and its row and column handles, shown while the cursor is in a visible cell. */
export function TableContextToolbar({ editor, texts, formatText, confirm }: TableContextToolbarProps) {
  const placement = useTablePlacement(editor);
  const [hovered, setHovered] = useState(false);
  if (!placement) return null;
  const { toolbar, rowHandle, rowAdd, columnHandle, columnAdd } = placement;
  // Focused at once: the framework's deferred focus would put the previous selection back over a new cell selection.
  const focusThen = (run: () => void) => () => {
    editor.view.focus();
    run();
  };

  return createPortal(
    <div className="vt-table-context">
      <div
        role="toolbar"
        aria-label={texts.actions}
        onMouseEnter={() => setHovered(true)}
        onMouseLeave={() => setHovered(false)}
        style={{ left: toolbar.x, top: toolbar.y, transform: `translate(-50%, ${toolbar.below ? '0' : '-100%'})` }}
        className="vt-table-toolbar fixed z-30 flex items-center gap-0.5 rounded-xl border border-neutral-200 bg-white/95 px-1.5 py-1 shadow-sm backdrop-blur dark:border-neutral-700 dark:bg-neutral-900/95"
      >
        <TableResizePicker editor={editor} texts={texts} formatText={formatText} confirm={confirm} />
        {CONTEXT_TOOLBAR_ACTIONS.map((key, index) => {
          if (key === 'separator') return <span key={`separator-${index}`} aria-hidden="true" className="mx-1 h-5 w-px bg-neutral-200 dark:bg-neutral-700" />;
          const action = TABLE_ACTIONS[key];
          if (action.shown && !action.shown(editor)) return null;
          return <TableActionButton key={key} editor={editor} action={key} texts={texts} />;
        })}
      </div>
      <HandleButton label={texts.selectRow} style={{ left: rowHandle.x, top: rowHandle.y, height: rowHandle.height, width: 24, zIndex: 29 }} onPress={focusThen(() => selectTableRow(editor))}>
        <GripVertical size={14} aria-hidden="true" />
      </HandleButton>
      <HandleButton label={texts.addRowBelow} style={{ left: rowAdd.x, top: rowAdd.y, height: 24, width: 24, zIndex: 29 }} onPress={() => TABLE_ACTIONS.addRowBelow.run(editor)}>
        <Plus size={14} aria-hidden="true" />
      </HandleButton>
      <HandleButton
        label={texts.selectColumn}
        // Under the toolbar while the pointer is over it, so the handle never covers a button.
        style={{ left: columnHandle.x, top: columnHandle.y, width: columnHandle.width, height: 24, zIndex: hovered ? 28 : 31 }}
        onPress={focusThen(() => selectTableColumn(editor))}
      >
        <GripHorizontal size={14} aria-hidden="true" />
      </HandleButton>
      <HandleButton label={texts.addColumnRight} style={{ left: columnAdd.x, top: columnAdd.y, height: 24, width: 24, zIndex: 29 }} onPress={() => TABLE_ACTIONS.addColumnRight.run(editor)}>
        <Plus size={14} aria-hidden="true" />
      </HandleButton>
    </div>,
    editor.view.dom.ownerDocument.body,
  );
}
