import { useCallback, useEffect, useRef, useState } from 'react';

// Imports and exports report once per image and per document; each change
// repaints the pages that show it, which in the shell costs a composited
// frame. Reports are gathered into one update per interval instead, the
// latest always shown.

export interface ProgressCount {
  done: number;
  total: number;
}

/** Progress is drawn at most this often. */
export const PROGRESS_INTERVAL_MS = 250;

export function useGatheredProgress<Shown extends ProgressCount | null>(initial: Shown) {
  const [progress, setProgress] = useState<Shown | ProgressCount>(initial);
  const latest = useRef<Shown | ProgressCount>(initial);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const stopTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);
  /** A report: shown with the next update. */
  const report = useCallback((done: number, total: number) => {
    latest.current = { done, total };
    timer.current ??= setTimeout(() => {
      timer.current = null;
      setProgress(latest.current);
    }, PROGRESS_INTERVAL_MS);
  }, []);
  /** Shown at once; reports not yet shown are dropped. */
  const reset = useCallback(
    (value: Shown | ProgressCount) => {
      stopTimer();
      latest.current = value;
      setProgress(value);
    },
    [stopTimer],
  );
  useEffect(() => stopTimer, [stopTimer]);
  return { progress, report, reset };
}
