import { Loader2 } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { IMPORT_FILE_ACCEPT } from '../transfer/documentTransferCore';
import { useDocumentImport } from '../transfer/DocumentImportProvider';
import { ImportInterruptedError } from '../transfer/importErrors';
import { ImportRecoveryActions } from '../transfer/ImportRecoveryActions';
import { getImportErrorMessage } from '../transfer/importMessages';

// The library pages' side of importing: pickers, the page's notice and the
// recovery panel around the layout's import owner.

export const NOTICE_CLEAR_MS = 5000;

export interface PageNotice {
  error: boolean;
  message: string;
}

/** A notice that clears itself 5 seconds after it is set. */
export function useTimedNotice(): [PageNotice | null, (notice: PageNotice | null) => void] {
  const [notice, setNotice] = useState<PageNotice | null>(null);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), NOTICE_CLEAR_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  return [notice, setNotice];
}

/** Starting, resuming and ending imports from a page, with failures as the page's notice. */
export function usePageImport() {
  const { t } = useI18n();
  const importer = useDocumentImport();
  const [notice, setNotice] = useTimedNotice();
  const showFailure = useCallback(
    (error: unknown) => setNotice({ error: true, message: getImportErrorMessage(error, t.transfer, t.errors) }),
    [setNotice, t],
  );
  const start = useCallback(
    (files: File[], targetFolderId?: string) => {
      if (importer.busy || importer.blocked || files.length === 0) return;
      setNotice(null);
      importer.run(files, targetFolderId).catch(showFailure);
    },
    [importer, setNotice, showFailure],
  );
  const resume = useCallback(() => {
    // An interruption again is shown by the recovery panel itself.
    importer.run().catch((error: unknown) => {
      if (!(error instanceof ImportInterruptedError)) showFailure(error);
    });
  }, [importer, showFailure]);
  const finish = useCallback(() => {
    importer.discard();
    setNotice(null);
  }, [importer, setNotice]);
  return { importer, notice, setNotice, start, resume, finish };
}

export type PageImport = ReturnType<typeof usePageImport>;

/** The recovery panel of the page's import. */
export function PageImportRecovery({ pageImport }: { pageImport: PageImport }) {
  const { importer, resume, finish } = pageImport;
  return <ImportRecoveryActions pending={importer.pending} busy={importer.busy} waiting={importer.waiting} onResume={resume} onDiscard={finish} />;
}

interface PickerButtonProps {
  folder?: boolean;
  disabled: boolean;
  className: string;
  onFiles: (files: File[]) => void;
  children: ReactNode;
}

/** A button that opens a hidden file (or folder) picker; the picker is cleared after each pick so the same selection can be picked again. */
export function ImportPickerButton({ folder = false, disabled, className, onFiles, children }: PickerButtonProps) {
  const input = useRef<HTMLInputElement>(null);
  const pickerAttributes = folder ? { webkitdirectory: '', directory: '' } : { accept: IMPORT_FILE_ACCEPT };
  return (
    <>
      <input
        ref={input}
        type="file"
        multiple
        hidden
        tabIndex={-1}
        aria-hidden="true"
        {...pickerAttributes}
        onChange={(event) => {
          const files = Array.from(event.currentTarget.files ?? []);
          event.currentTarget.value = '';
          onFiles(files);
        }}
      />
      <button type="button" disabled={disabled} className={className} onClick={() => input.current?.click()}>
        {children}
      </button>
    </>
  );
}

/** "Importing… 3/10" while an import runs, else the page's notice; nothing while the recovery panel speaks. */
export function ImportStatusLine({
  pageImport,
  running,
  notice: otherNotice,
}: {
  pageImport: PageImport;
  /** Another task of the page that runs instead of an import (the export). */
  running?: { text: string; done: number; total: number };
  notice?: PageNotice | null;
}) {
  const { t } = useI18n();
  const { importer } = pageImport;
  const notice = pageImport.notice ?? otherNotice ?? null;
  if (importer.pending || importer.waiting) return null;
  const progress = running ?? (importer.busy ? { text: t.transfer.importing, ...importer.progress } : null);
  if (progress) {
    return (
      <p role="status" className="mb-4 flex items-center gap-2 text-sm text-[var(--ink-mid)]">
        <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" />
        {progress.total > 0 ? `${progress.text} ${progress.done}/${progress.total}` : progress.text}
      </p>
    );
  }
  if (!notice) return null;
  return notice.error ? (
    <p role="alert" className="mb-4 text-sm text-[var(--cinnabar)]">
      {notice.message}
    </p>
  ) : (
    <p role="status" className="mb-4 text-sm text-[var(--ink-strong)]">
      {notice.message}
    </p>
  );
}
