import { useCallback, useEffect, useRef, useState } from 'react';
import type { EditorTabs } from '../frame/api/operations/library';
import { useEditorTabs, useSaveEditorTabs } from '../frame/query/library';

export const TABS_SAVE_DELAY_MS = 600;
export const TABS_SAVE_RETRY_MS = 2000;

/**
 * The stored tab set: read once per page visit (handed to `onRestore`), then
 * written 600 ms after the last change. A failed write is tried again after
 * 2 s unless a newer change replaced it. A read that keeps failing counts as
 * restored, so that what the user opens from then on is saved.
 */
export function useTabPersistence(tabs: string[], activeDocId: string | null, onRestore: (stored: EditorTabs) => void) {
  const query = useEditorTabs();
  const save = useSaveEditorTabs();
  const [restored, setRestored] = useState(false);
  const restoredRef = useRef(false);
  const latestRestore = useRef(onRestore);
  latestRestore.current = onRestore;

  const markRestored = useCallback(() => {
    restoredRef.current = true;
    setRestored(true);
  }, []);

  useEffect(() => {
    if (restoredRef.current) return;
    if (query.data) {
      latestRestore.current(query.data);
      markRestored();
    } else if (query.isError) {
      markRestored();
    }
  }, [query.data, query.isError, markRestored]);

  const { mutateAsync } = save;
  const signature = JSON.stringify([tabs, activeDocId]);
  useEffect(() => {
    if (!restored) return;
    const [savedTabs, savedActive] = JSON.parse(signature) as [string[], string | null];
    const body: EditorTabs = { tabs: savedTabs, activeDocId: savedActive };
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout>;
    const send = () => {
      mutateAsync(body).catch(() => {
        if (!cancelled) timer = setTimeout(send, TABS_SAVE_RETRY_MS);
      });
    };
    timer = setTimeout(send, TABS_SAVE_DELAY_MS);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [restored, signature, mutateAsync]);

  return { restored, markRestored };
}
