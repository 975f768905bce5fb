import { useCallback, useEffect, useRef, useState, type FocusEvent } from 'react';

export const TOOLBAR_HIDE_DELAY_MS = 300;
const NO_HOVER_QUERY = '(hover: none)';

function useNoHoverDevice(): boolean {
  const [noHover, setNoHover] = useState(() => typeof window.matchMedia === 'function' && window.matchMedia(NO_HOVER_QUERY).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(NO_HOVER_QUERY);
    const update = () => setNoHover(query.matches);
    update();
    query.addEventListener('change', update);
    return () => query.removeEventListener('change', update);
  }, []);
  return noHover;
}

/** Shown while the pointer is over the toolbar (with a grace period after it leaves), while it holds the focus, or always without hover. */
export function useToolbarVisibility() {
  const touch = useNoHoverDevice();
  const [hovered, setHovered] = useState(false);
  const [focusInside, setFocusInside] = useState(false);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelHide = useCallback(() => {
    if (hideTimer.current !== null) clearTimeout(hideTimer.current);
    hideTimer.current = null;
  }, []);

  useEffect(() => cancelHide, [cancelHide]);

  const onPointerEnter = useCallback(() => {
    cancelHide();
    setHovered(true);
  }, [cancelHide]);

  const onPointerLeave = useCallback(() => {
    cancelHide();
    hideTimer.current = setTimeout(() => {
      hideTimer.current = null;
      setHovered(false);
    }, TOOLBAR_HIDE_DELAY_MS);
  }, [cancelHide]);

  const onFocus = useCallback(() => setFocusInside(true), []);
  const onBlur = useCallback((event: FocusEvent<HTMLElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocusInside(false);
  }, []);

  return { shown: touch || hovered || focusInside, handlers: { onPointerEnter, onPointerLeave, onFocus, onBlur } };
}
