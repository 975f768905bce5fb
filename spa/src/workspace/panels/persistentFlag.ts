import { useCallback, useState } from 'react';

function readFlag(key: string, fallback: boolean): boolean {
  try {
    const stored = localStorage.getItem(key);
    return stored === 'true' ? true : stored === 'false' ? false : fallback;
  } catch {
    return fallback;
  }
}

/** A boolean kept in local storage as "true" or "false"; a missing key gives the default. */
export function usePersistentFlag(key: string, fallback: boolean): [boolean, (next: boolean | ((current: boolean) => boolean)) => void] {
  const [value, setValue] = useState(() => readFlag(key, fallback));
  const set = useCallback(
    (next: boolean | ((current: boolean) => boolean)) => {
      setValue((current) => {
        const resolved = typeof next === 'function' ? next(current) : next;
        try {
          localStorage.setItem(key, String(resolved));
        } catch {
          // The flag still holds for this page visit.
        }
        return resolved;
      });
    },
    [key],
  );
  return [value, set];
}

export const PANEL_OPEN_KEYS = {
  documents: 'vantrel:panel-open:documents',
  outline: 'vantrel:panel-open:outline',
} as const;

export const PANEL_WIDTH_KEYS = {
  documents: 'vantrel:panel-width:documents',
  outline: 'vantrel:panel-width:outline',
} as const;
