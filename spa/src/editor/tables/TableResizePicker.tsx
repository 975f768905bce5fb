import type { Editor } from '@tiptap/core';
import { Scaling } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { FormatText, TableTexts } from '../services/editorTexts';
import { IconButton } from '../toolbar/IconButton';
import { selectionCell } from './tableCommands';
import { TableGridPicker, type GridSize } from './TableGridPicker';
import { resizeTable, tableResizeLosesContent } from './tableResize';

export interface TableResizePickerProps {
  editor: Editor;
  texts: TableTexts;
  formatText: FormatText;
  /** The application's confirmation; answers true to go on. */
  confirm: (message: string) => Promise<boolean>;
}

/** "Resize table": a grid preset to the current size; shrinking that loses content asks first. */
export function TableResizePicker({ editor, texts, formatText, confirm }: TableResizePickerProps) {
  const [open, setOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const dismiss = useCallback(() => setOpen(false), []);
  const place = selectionCell(editor.state);
  const current: GridSize = { rows: place?.map.height ?? 1, columns: place?.map.width ?? 1 };

  const choose = async ({ rows, columns }: GridSize) => {
    if (rows === current.rows && columns === current.columns) {
      setOpen(false);
      return;
    }
    if (tableResizeLosesContent(editor, rows, columns)) {
      setConfirming(true);
      const accepted = await confirm(formatText(texts.resizeConfirm, { rows, columns }));
      // The picker or the editor may have gone away while the question was open.
      if (!mounted.current || editor.isDestroyed) return;
      setConfirming(false);
      if (!accepted) return;
    }
    editor.commands.focus();
    resizeTable(editor, rows, columns);
    setOpen(false);
  };

  return (
    <span className="relative inline-flex">
      <IconButton label={texts.resizeTable} icon={Scaling} pressed={open} onPress={() => setOpen((value) => !value)} />
      {open && (
        <TableGridPicker
          initial={current}
          label={texts.resizeTable}
          texts={texts}
          formatText={formatText}
          disabled={confirming}
          onDismiss={dismiss}
          onChoose={(size) => void choose(size)}
        />
      )}
    </span>
  );
}
