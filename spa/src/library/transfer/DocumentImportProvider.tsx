import { useQueryClient } from '@tanstack/react-query';
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { ApiError } from '../../frame/api/apiError';
import { getSession } from '../../frame/api/operations/auth';
import { queryKeys } from '../../frame/query/keys';
import { ImportInterruptedError, type ImportResult } from './importErrors';
import type { ImportOptions } from './importDocuments';
import { useGatheredProgress } from './useGatheredProgress';

// The one import of the signed-in account: runs it, keeps an interrupted one
// for resuming, and drops everything when the account changes.

export interface ImportProgressState {
  done: number;
  total: number;
}

export interface DocumentImportState {
  /** Starts an import of files (into a folder), or resumes the interrupted one when no files are given. */
  run: (files?: readonly File[], targetFolderId?: string) => Promise<ImportResult | null>;
  discard: () => void;
  pending: ImportInterruptedError | null;
  busy: boolean;
  waiting: boolean;
  progress: ImportProgressState;
  result: ImportResult | null;
  dismissNotice: () => void;
  blocked: boolean;
  accountChanged: boolean;
}

const ImportContext = createContext<DocumentImportState | null>(null);

const NO_PROGRESS: ImportProgressState = { done: 0, total: 0 };

const isAccountChange = (error: unknown) => error instanceof ApiError && error.code === 'import_account_changed';
const stoppedError = () => new DOMException('The import was stopped', 'AbortError');

export function DocumentImportProvider({ owner, children }: { owner: string | null; children: ReactNode }) {
  const queryClient = useQueryClient();
  const [busy, setBusy] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const { progress, report: reportProgress, reset } = useGatheredProgress(NO_PROGRESS);
  const resetProgress = useCallback(() => reset(NO_PROGRESS), [reset]);
  const [result, setResult] = useState<ImportResult | null>(null);
  const [pending, setPending] = useState<ImportInterruptedError | null>(null);
  const [accountChanged, setAccountChanged] = useState(false);
  const ownerRef = useRef(owner);
  const busyRef = useRef(false);
  const pendingRef = useRef<ImportInterruptedError | null>(null);
  const controllerRef = useRef<AbortController | null>(null);

  const keepPending = useCallback((next: ImportInterruptedError | null) => {
    pendingRef.current = next;
    setPending(next);
  }, []);

  // Another account (or none) takes nothing over from the previous one.
  useEffect(() => {
    ownerRef.current = owner;
    return () => {
      controllerRef.current?.abort();
      pendingRef.current?.discard();
      pendingRef.current = null;
      setPending(null);
      setResult(null);
      resetProgress();
    };
  }, [owner, resetProgress]);

  const reportAccountChange = useCallback(
    (controller: AbortController) => {
      setAccountChanged(true);
      controller.abort();
      void queryClient.invalidateQueries({ queryKey: queryKeys.session });
    },
    [queryClient],
  );

  const run = useCallback(
    async (files?: readonly File[], targetFolderId?: string): Promise<ImportResult | null> => {
      const importOwner = ownerRef.current;
      const interrupted = pendingRef.current;
      if (!importOwner || busyRef.current) return null;
      if (files ? interrupted !== null : !interrupted?.canResume) return null;
      setResult(null);
      setAccountChanged(false);
      const controller = new AbortController();
      controllerRef.current = controller;
      busyRef.current = true;
      setBusy(true);
      if (files) resetProgress();
      const stillOwner = () => !controller.signal.aborted && ownerRef.current === importOwner;
      const options: ImportOptions = {
        owner: importOwner,
        signal: controller.signal,
        assertActive: () => {
          if (stillOwner()) return;
          controller.abort();
          throw stoppedError();
        },
        checkSession: async () => {
          let current: string | null;
          try {
            current = (await getSession()).user?.authUserId ?? null;
          } catch (error) {
            if (!(error instanceof ApiError && (error.status === 401 || error.status === 403))) throw error;
            current = null;
          }
          if (current === importOwner) return;
          reportAccountChange(controller);
          throw stoppedError();
        },
        onWaitingChange: setWaiting,
      };
      try {
        let answer: ImportResult;
        if (files) {
          const { importDocumentsFromFiles } = await import('./importDocuments');
          answer = await importDocumentsFromFiles(files, reportProgress, targetFolderId, options);
        } else {
          answer = await interrupted!.resume();
        }
        keepPending(null);
        setResult(answer);
        return answer;
      } catch (error) {
        if (isAccountChange(error)) {
          reportAccountChange(controller);
          keepPending(null);
          return null;
        }
        if (!stillOwner()) {
          keepPending(null);
          return null;
        }
        if (error instanceof ImportInterruptedError) keepPending(error);
        throw error;
      } finally {
        for (const queryKey of [queryKeys.documents, queryKeys.folders, queryKeys.storageUsage]) void queryClient.invalidateQueries({ queryKey });
        busyRef.current = false;
        if (controllerRef.current === controller) controllerRef.current = null;
        setBusy(false);
        setWaiting(false);
      }
    },
    [keepPending, queryClient, reportAccountChange, reportProgress, resetProgress],
  );

  const discard = useCallback(() => {
    pendingRef.current?.discard();
    keepPending(null);
  }, [keepPending]);

  const dismissNotice = useCallback(() => {
    setResult(null);
    setAccountChanged(false);
  }, []);

  const state = useMemo<DocumentImportState>(
    () => ({ run, discard, pending, busy, waiting, progress, result, dismissNotice, blocked: busy || pending !== null, accountChanged }),
    [run, discard, pending, busy, waiting, progress, result, dismissNotice, accountChanged],
  );
  return <ImportContext.Provider value={state}>{children}</ImportContext.Provider>;
}

export function useDocumentImport(): DocumentImportState {
  const state = useContext(ImportContext);
  if (!state) throw new Error('DocumentImportProvider is required');
  return state;
}
