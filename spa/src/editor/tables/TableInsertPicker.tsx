import type { Editor } from '@tiptap/core';
import { Table } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import type { FormatText, TableTexts } from '../services/editorTexts';
import { IconButton } from '../toolbar/IconButton';
import { TableGridPicker, type GridSize } from './TableGridPicker';

export interface TableInsertPickerProps {
  editor: Editor;
  disabled: boolean;
  label: string;
  texts: TableTexts;
  formatText: FormatText;
}

const INITIAL_SIZE: GridSize = { rows: 3, columns: 3 };

/** "Insert table": a grid of sizes; the chosen one is inserted with a header row. */
export function TableInsertPicker({ editor, disabled, label, texts, formatText }: TableInsertPickerProps) {
  const [open, setOpen] = useState(false);
  const anchorRef = useRef<HTMLSpanElement>(null);
  const dismiss = useCallback((reason: 'escape' | 'outside') => {
    setOpen(false);
    if (reason === 'escape') anchorRef.current?.querySelector('button')?.focus();
  }, []);

  return (
    <span ref={anchorRef} className="relative inline-flex">
      <IconButton label={label} icon={Table} disabled={disabled} pressed={open} onPress={() => setOpen((value) => !value)} />
      {open && !disabled && (
        <TableGridPicker
          initial={INITIAL_SIZE}
          label={label}
          texts={texts}
          formatText={formatText}
          onDismiss={dismiss}
          onChoose={({ rows, columns }) => {
            setOpen(false);
            editor.chain().focus().insertTable({ rows, cols: columns, withHeaderRow: true }).run();
          }}
        />
      )}
    </span>
  );
}
