import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { nextEnabledIndex, placeMenu, separatorFlags } from './menuPlacement';

export interface ContextMenuItem {
  key: string;
  label: string;
  icon?: ReactNode;
  onSelect: () => void;
  disabled?: boolean;
  danger?: boolean;
  separatorBefore?: boolean;
}

export interface ContextMenuProps {
  x: number;
  y: number;
  items: readonly ContextMenuItem[];
  onClose: () => void;
  label: string;
}

export function ContextMenu({ x, y, items, onClose, label }: ContextMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const itemRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const [position, setPosition] = useState({ left: x, top: y });
  const disabled = items.map((item) => Boolean(item.disabled));
  const anyEnabled = disabled.some((flag) => !flag);
  const separators = separatorFlags(items);

  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!menu) return;
    const rect = menu.getBoundingClientRect();
    setPosition(placeMenu(x, y, { width: rect.width, height: rect.height }, { width: window.innerWidth, height: window.innerHeight }));
  }, [x, y, items]);

  useEffect(() => {
    if (!anyEnabled) return;
    itemRefs.current[nextEnabledIndex(disabled, -1, 1)]?.focus();
    // Focus only when the menu opens, not on every re-render of its items.
  }, [anyEnabled]);

  useEffect(() => {
    if (!anyEnabled) return;
    const onPointerDown = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) onClose();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      onClose();
    };
    const close = () => onClose();
    document.addEventListener('mousedown', onPointerDown, true);
    document.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('resize', close);
    window.addEventListener('scroll', close, true);
    return () => {
      document.removeEventListener('mousedown', onPointerDown, true);
      document.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('scroll', close, true);
    };
  }, [anyEnabled, onClose]);

  if (!anyEnabled) return null;

  const moveFocus = (step: 1 | -1) => {
    const current = itemRefs.current.findIndex((element) => element === document.activeElement);
    const start = current === -1 ? (step === 1 ? -1 : 0) : current;
    itemRefs.current[nextEnabledIndex(disabled, start, step)]?.focus();
  };

  return (
    <div
      ref={menuRef}
      role="menu"
      aria-label={label}
      className="vt-context-menu fixed z-50 min-w-[11rem] rounded-lg border border-neutral-200 bg-white py-1 text-sm shadow-lg dark:border-neutral-700 dark:bg-neutral-900"
      style={{ left: position.left, top: position.top }}
      onContextMenu={(event) => event.preventDefault()}
      onKeyDown={(event) => {
        if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
          event.preventDefault();
          moveFocus(event.key === 'ArrowDown' ? 1 : -1);
        }
      }}
    >
      {items.map((item, index) => (
        <div key={item.key}>
          {separators[index] && <div role="separator" className="my-1 h-px bg-neutral-200 dark:bg-neutral-700" />}
          <button
            ref={(element) => {
              itemRefs.current[index] = element;
            }}
            type="button"
            role="menuitem"
            disabled={item.disabled}
            data-danger={item.danger ? 'true' : undefined}
            className={`flex w-full items-center gap-2 px-3 py-1.5 text-left outline-none focus:bg-neutral-100 disabled:opacity-40 dark:focus:bg-neutral-800 ${
              item.danger ? 'text-red-600 dark:text-red-400' : 'text-neutral-800 dark:text-neutral-100'
            }`}
            onClick={() => {
              onClose();
              item.onSelect();
            }}
          >
            {item.icon && <span className="flex h-4 w-4 items-center justify-center" aria-hidden="true">{item.icon}</span>}
            <span>{item.label}</span>
          </button>
        </div>
      ))}
    </div>
  );
}
