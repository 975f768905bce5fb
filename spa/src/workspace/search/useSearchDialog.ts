import { useCallback, useEffect, useState } from 'react';
import type { SearchMode } from './searchShortcut';

/** The typed text becomes the search term this long after the last keystroke. */
export const SEARCH_SETTLE_MS = 180;

export interface SearchDialogState {
  open: boolean;
  mode: SearchMode;
  /** What the input holds. */
  text: string;
  /** The trimmed text, taken over once typing pauses. */
  term: string;
}

const CLOSED: SearchDialogState = { open: false, mode: 'fulltext', text: '', term: '' };

/** The dialog's state: opening (in either mode) always starts from an empty text and term. */
export function useSearchDialog() {
  const [state, setState] = useState<SearchDialogState>(CLOSED);

  const openIn = useCallback((mode: SearchMode) => setState({ open: true, mode, text: '', term: '' }), []);
  const close = useCallback(() => setState((current) => ({ ...current, open: false })), []);
  const setText = useCallback((text: string) => setState((current) => ({ ...current, text })), []);

  const { open, text, term } = state;
  useEffect(() => {
    const settled = text.trim();
    if (!open || settled === term) return;
    const timer = setTimeout(() => setState((current) => (current.text === text ? { ...current, term: settled } : current)), SEARCH_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [open, text, term]);

  return { state, openIn, close, setText };
}
