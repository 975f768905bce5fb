import { useRef } from 'react';
import { useI18n } from '../../frame/i18n/I18nProvider';
import type { DocumentSummary, Folder } from '../offline/types';
import { exportDocumentsArchive } from '../transfer/exportArchive';
import { useGatheredProgress } from '../transfer/useGatheredProgress';
import { useTimedNotice } from './libraryImport';

/** "Export all" of the documents page: its progress and the notice it leaves for a few seconds. */
export function useArchiveExport() {
  const { t } = useI18n();
  const { progress, report, reset } = useGatheredProgress(null);
  const [notice, setNotice] = useTimedNotice();
  const running = useRef(false);

  const run = async (documents: DocumentSummary[] | undefined, folders: Folder[] | undefined) => {
    if (running.current || !documents || documents.length === 0) return;
    running.current = true;
    setNotice(null);
    reset({ done: 0, total: documents.length });
    try {
      const saved = await exportDocumentsArchive(documents, folders, report);
      if (saved) setNotice({ error: false, message: t.transfer.exportSuccess });
    } catch {
      setNotice({ error: true, message: t.transfer.exportFailed });
    } finally {
      running.current = false;
      reset(null);
    }
  };

  return { run, progress, notice };
}
