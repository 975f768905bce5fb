import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from 'react';

const KEY_STEP = 16;
const KEY_STEP_LARGE = 48;

/** The stored width when it is a finite number, clamped to the range; otherwise the default. */
export function initialPanelWidth(stored: string | null, fallback: number, min: number, max: number): number {
  const width = stored === null || stored.trim() === '' ? Number.NaN : Number(stored);
  return Number.isFinite(width) ? Math.min(max, Math.max(min, width)) : fallback;
}

function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export interface ResizablePanelProps {
  storageKey: string;
  defaultWidth: number;
  minWidth?: number;
  maxWidth?: number;
  /** The separator's label. */
  ariaLabel: string;
  className?: string;
  bordered?: boolean;
  children: ReactNode;
}

/** A side panel whose width the user drags or keys; the width is kept in local storage. */
export function ResizablePanel({ storageKey, defaultWidth, minWidth = 160, maxWidth = 520, ariaLabel, className = '', bordered = true, children }: ResizablePanelProps) {
  const [width, setWidth] = useState(() => initialPanelWidth(readStored(storageKey), defaultWidth, minWidth, maxWidth));
  const drag = useRef<{ startX: number; startWidth: number } | null>(null);

  useEffect(() => {
    try {
      localStorage.setItem(storageKey, String(width));
    } catch {
      // The width still holds for this page visit.
    }
  }, [storageKey, width]);

  const clamp = (value: number) => Math.min(maxWidth, Math.max(minWidth, value));

  const endDrag = () => {
    drag.current = null;
    document.body.style.userSelect = '';
    document.body.style.cursor = '';
  };
  useEffect(() => endDrag, []);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { startX: event.clientX, startWidth: width };
    document.body.style.userSelect = 'none';
    document.body.style.cursor = 'col-resize';
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current) setWidth(clamp(drag.current.startWidth + event.clientX - drag.current.startX));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.shiftKey ? KEY_STEP_LARGE : KEY_STEP;
    const next = { ArrowLeft: width - step, ArrowRight: width + step, Home: minWidth, End: maxWidth }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    setWidth(clamp(next));
  };

  return (
    <aside
      className={`vt-resizable-panel relative hidden shrink-0 lg:flex ${bordered ? 'border-r border-[var(--line,#e5e5e5)]' : ''} ${className}`}
      style={{ width }}
    >
      <div className="flex min-w-0 flex-1 flex-col">{children}</div>
      <div
        role="separator"
        aria-orientation="vertical"
        aria-label={ariaLabel}
        aria-valuenow={width}
        aria-valuemin={minWidth}
        aria-valuemax={maxWidth}
        tabIndex={0}
        className="absolute inset-y-0 -right-1 w-2 cursor-col-resize focus:outline-none focus-visible:bg-blue-400/40"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onKeyDown={onKeyDown}
      />
    </aside>
  );
}
