import { useRef, useState } from 'react';
import { useI18n } from '../../frame/i18n/I18nProvider';
import type { DocumentSummary, Folder } from '../offline/types';
import { exportDocumentsArchive } from '../transfer/exportArchive';
import { useTimedNotice } from './libraryImport';

/** "Export all" of the documents page: its progress and the notice it leaves for a few seconds. */
export function useArchiveExport() {
  const { t } = useI18n();
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [notice, setNotice] = useTimedNotice();
  const running = useRef(false);

  const run = async (documents: DocumentSummary[] | undefined, folders: Folder[] | undefined) => {
    if (running.current || !documents || documents.length === 0) return;
    running.current = true;
    setNotice(null);
    setProgress({ done: 0, total: documents.length });
    try {
      const saved = await exportDocumentsArchive(documents, folders, (done, total) => setProgress({ done, total }));
      if (saved) setNotice({ error: false, message: t.transfer.exportSuccess });
    } catch {
      setNotice({ error: true, message: t.transfer.exportFailed });
    } finally {
      running.current = false;
      setProgress(null);
    }
  };

  return { run, progress, notice };
}
