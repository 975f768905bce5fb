import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { registerWindowCloseFlush } from '../frame/desktop/windowClose';
import { queryKeys } from '../frame/query/keys';
import { keepParsedBodyCurrent } from '../frame/query/parsedBodies';
import { registerDesktopSyncPreparation } from '../frame/ui/desktopPreparation';
import { DocumentSaver } from './documentSaver';

/**
 * The page's one saver for the signed-in account. Dirty documents are saved
 * when the page is hidden, before a sync push, when the shell's window closes
 * and when the page unmounts.
 */
export function useDocumentSaver(account: string | null): DocumentSaver {
  const queryClient = useQueryClient();
  const [saver] = useState(
    () =>
      new DocumentSaver({
        account,
        onTitleSaved: () => void queryClient.invalidateQueries({ queryKey: queryKeys.documents }),
        onSaved: (document) => {
          queryClient.setQueryData(queryKeys.document(document.docId), document);
          keepParsedBodyCurrent(document);
        },
      }),
  );
  useEffect(() => {
    const flushAll = () => saver.flushAll();
    const onPageHide = () => void flushAll();
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') void flushAll();
    };
    window.addEventListener('pagehide', onPageHide);
    document.addEventListener('visibilitychange', onVisibility);
    const unregisterSync = registerDesktopSyncPreparation(flushAll);
    const unregisterClose = registerWindowCloseFlush(flushAll);
    return () => {
      window.removeEventListener('pagehide', onPageHide);
      document.removeEventListener('visibilitychange', onVisibility);
      unregisterSync();
      unregisterClose();
      void saver.dispose();
    };
  }, [saver]);
  return saver;
}
