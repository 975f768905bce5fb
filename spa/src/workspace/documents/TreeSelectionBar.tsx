import { FolderInput, Trash2, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { nextEnabledIndex } from '../../editor/toolbar/menuPlacement';
import { formatMessage } from '../../frame/i18n/formatMessage';
import type { EditorPageTexts } from '../editorPageTexts';

export interface MoveTarget {
  /** Null: the root folder. */
  folderId: string | null;
  label: string;
  depth: number;
  enabled: boolean;
}

interface TreeSelectionBarProps {
  count: number;
  targets: () => MoveTarget[];
  texts: EditorPageTexts;
  onMove: (folderId: string | null) => void;
  onDelete: () => void;
  onClear: () => void;
  onMenuOpenChange: (open: boolean) => void;
}

/** Shown while several items are selected: move them (with a menu of targets), delete them, or clear the selection. */
export function TreeSelectionBar({ count, targets, texts, onMove, onDelete, onClear, onMenuOpenChange }: TreeSelectionBarProps) {
  const [menu, setMenu] = useState<MoveTarget[] | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const items = useRef<Array<HTMLButtonElement | null>>([]);

  const open = menu !== null;
  useEffect(() => onMenuOpenChange(open), [open, onMenuOpenChange]);
  useEffect(() => {
    if (!menu) return;
    const disabled = menu.map((target) => !target.enabled);
    items.current[nextEnabledIndex(disabled, -1, 1)]?.focus();
    const onPointerDown = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node) && !button.current?.contains(event.target as Node)) setMenu(null);
    };
    document.addEventListener('mousedown', onPointerDown, true);
    return () => document.removeEventListener('mousedown', onPointerDown, true);
    // Focus the first target only when the menu opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const close = () => {
    setMenu(null);
    button.current?.focus();
  };

  return (
    <div className="relative border-b border-neutral-200 px-2 py-1.5 text-xs dark:border-neutral-800">
      <div className="flex items-center gap-1">
        <span className="mr-auto font-medium text-neutral-600 dark:text-neutral-300">{formatMessage(texts.selectedItems, { count })}</span>
        <button
          ref={button}
          type="button"
          aria-haspopup="menu"
          aria-expanded={open}
          title={texts.moveSelected}
          aria-label={texts.moveSelected}
          className="rounded p-1 text-neutral-600 hover:bg-neutral-100 dark:hover:bg-neutral-800"
          onClick={() => setMenu(open ? null : targets())}
        >
          <FolderInput aria-hidden="true" className="h-4 w-4" />
        </button>
        <button type="button" title={texts.deleteSelected} aria-label={texts.deleteSelected} className="rounded p-1 text-red-600 hover:bg-red-50 dark:hover:bg-red-950" onClick={onDelete}>
          <Trash2 aria-hidden="true" className="h-4 w-4" />
        </button>
        <button type="button" title={texts.clearSelection} aria-label={texts.clearSelection} className="rounded p-1 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800" onClick={onClear}>
          <X aria-hidden="true" className="h-4 w-4" />
        </button>
      </div>
      {menu && (
        <div
          ref={menuRef}
          role="menu"
          aria-label={texts.moveSelected}
          className="absolute right-2 top-full z-30 mt-1 max-h-72 min-w-[12rem] overflow-auto rounded-lg border border-neutral-200 bg-white py-1 shadow-lg dark:border-neutral-700 dark:bg-neutral-900"
          onKeyDown={(event) => {
            if (event.key === 'Escape') {
              event.preventDefault();
              event.stopPropagation();
              close();
              return;
            }
            if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
            event.preventDefault();
            const current = items.current.findIndex((element) => element === document.activeElement);
            items.current[nextEnabledIndex(menu.map((target) => !target.enabled), current, event.key === 'ArrowDown' ? 1 : -1)]?.focus();
          }}
        >
          {menu.map((target, index) => (
            <button
              key={target.folderId ?? ''}
              ref={(element) => {
                items.current[index] = element;
              }}
              type="button"
              role="menuitem"
              disabled={!target.enabled}
              className="block w-full truncate py-1 pr-3 text-left text-sm outline-none focus:bg-neutral-100 disabled:opacity-40 dark:focus:bg-neutral-800"
              style={{ paddingLeft: target.folderId === null ? 10 : 10 + target.depth * 12 }}
              onClick={() => {
                setMenu(null);
                onMove(target.folderId);
              }}
            >
              {target.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
