import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { FormatText, TableTexts } from '../services/editorTexts';

export const PICKER_SIZE = 8;

export interface GridSize {
  rows: number;
  columns: number;
}

export interface TableGridPickerProps {
  initial: GridSize;
  label: string;
  texts: TableTexts;
  formatText: FormatText;
  /** While true the squares take no choice (a confirmation is pending). */
  disabled?: boolean;
  onChoose: (size: GridSize) => void;
  /** Escape, or a pointer press outside the grid. */
  onDismiss: (reason: 'escape' | 'outside') => void;
}

const clampSize = (value: number) => Math.min(PICKER_SIZE, Math.max(1, value));

/** An 8 by 8 grid of squares choosing a table size by hovering, focusing or the arrow keys. */
export function TableGridPicker({ initial, label, texts, formatText, disabled, onChoose, onDismiss }: TableGridPickerProps) {
  const [size, setSize] = useState<GridSize>({ rows: clampSize(initial.rows), columns: clampSize(initial.columns) });
  const rootRef = useRef<HTMLDivElement>(null);
  const squareRefs = useRef<(HTMLButtonElement | null)[]>([]);

  useEffect(() => {
    squareRefs.current[(size.rows - 1) * PICKER_SIZE + size.columns - 1]?.focus();
    // Focus the preset square once, when the grid opens.
  }, []);

  useEffect(() => {
    const onPointerDown = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) onDismiss('outside');
    };
    document.addEventListener('mousedown', onPointerDown, true);
    return () => document.removeEventListener('mousedown', onPointerDown, true);
  }, [onDismiss]);

  const onKeyDown = (event: KeyboardEvent) => {
    const moves: Record<string, [number, number]> = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onDismiss('escape');
      return;
    }
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    const next = { rows: clampSize(size.rows + move[0]), columns: clampSize(size.columns + move[1]) };
    setSize(next);
    squareRefs.current[(next.rows - 1) * PICKER_SIZE + next.columns - 1]?.focus();
  };

  return (
    <div
      ref={rootRef}
      role="dialog"
      aria-label={label}
      className="vt-table-grid-picker absolute left-0 top-full z-40 mt-1 w-max rounded-lg border border-neutral-200 bg-white p-2 shadow-lg dark:border-neutral-700 dark:bg-neutral-900"
      onKeyDown={onKeyDown}
    >
      <div className="mb-1 text-center text-xs text-neutral-600 dark:text-neutral-300" aria-live="polite">
        {formatText(texts.gridSize, { rows: size.rows, columns: size.columns })}
      </div>
      <div className="grid gap-0.5" style={{ gridTemplateColumns: `repeat(${PICKER_SIZE}, 1rem)` }} role="grid">
        {Array.from({ length: PICKER_SIZE * PICKER_SIZE }, (_, index) => {
          const rows = Math.floor(index / PICKER_SIZE) + 1;
          const columns = (index % PICKER_SIZE) + 1;
          const inside = rows <= size.rows && columns <= size.columns;
          return (
            <button
              key={index}
              ref={(element) => {
                squareRefs.current[index] = element;
              }}
              type="button"
              disabled={disabled}
              aria-label={formatText(texts.gridSize, { rows, columns })}
              data-inside={inside ? 'true' : 'false'}
              tabIndex={rows === size.rows && columns === size.columns ? 0 : -1}
              onMouseDown={(event) => event.preventDefault()}
              onMouseEnter={() => setSize({ rows, columns })}
              onFocus={() => setSize({ rows, columns })}
              onClick={() => onChoose({ rows, columns })}
              className={`h-4 w-4 rounded-sm border ${
                inside ? 'border-sky-500 bg-sky-200 dark:bg-sky-800' : 'border-neutral-300 bg-white dark:border-neutral-600 dark:bg-neutral-800'
              } disabled:opacity-50`}
            />
          );
        })}
      </div>
    </div>
  );
}
