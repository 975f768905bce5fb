import { useQueryClient } from '@tanstack/react-query';
import { HardDriveUpload, Loader2 } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { queryKeys } from '../../frame/query/keys';
import { Card } from '../../frame/ui/components/Card';
import { desktopImportLocalMode, desktopLocalImportSummary } from '../localMode/localImport';
import { errorCode } from '../offline/errors';

type Notice = { error: boolean; message: string };

/**
 * Offers to copy the local-mode library into the signed-in account; shown
 * only when that library holds a document or a folder.
 */
export function LocalModeImportCard() {
  const { t } = useI18n();
  const texts = t.desktopLocalMode;
  const queryClient = useQueryClient();
  const [available, setAvailable] = useState(false);
  const [open, setOpen] = useState(false);
  const [password, setPassword] = useState('');
  const [running, setRunning] = useState(false);
  const [notice, setNotice] = useState<Notice | null>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let current = true;
    desktopLocalImportSummary().then(
      (summary) => current && setAvailable(summary.documents > 0 || summary.folders > 0),
      () => current && setAvailable(false),
    );
    return () => {
      current = false;
    };
  }, []);

  useEffect(() => {
    if (open) field.current?.focus();
  }, [open]);

  if (!available) return null;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (running || password === '') return;
    setRunning(true);
    setNotice(null);
    try {
      const imported = await desktopImportLocalMode(password);
      setNotice({ error: false, message: formatMessage(texts.importSuccess, { ...imported }) });
      setPassword('');
      setOpen(false);
      for (const queryKey of [queryKeys.documents, queryKeys.folders, queryKeys.storageUsage]) {
        void queryClient.invalidateQueries({ queryKey });
      }
    } catch (failure) {
      const message = errorCode(failure) === 'local_mode_password_invalid' ? texts.invalidPassword : texts.genericError;
      setNotice({ error: true, message });
    } finally {
      setRunning(false);
    }
  };

  return (
    <Card className="p-5">
      <h2 className="flex items-center gap-2 font-semibold text-[var(--ink-black)]">
        <HardDriveUpload aria-hidden="true" className="h-4 w-4" />
        {texts.importTitle}
      </h2>
      <p className="mt-2 text-sm text-[var(--ink-mid)]">{texts.importDescription}</p>
      {open ? (
        <form className="mt-3 space-y-2" onSubmit={(event) => void submit(event)}>
          <label className="block text-sm text-[var(--ink-strong)]">
            {texts.importPassword}
            <input
              ref={field}
              type="password"
              required
              autoComplete="current-password"
              value={password}
              disabled={running}
              onChange={(event) => setPassword(event.target.value)}
              className="mt-1 block w-full rounded-md border border-[var(--ink-line)] bg-transparent px-2 py-1.5"
            />
          </label>
          <p className="text-xs text-[var(--ink-mid)]">{texts.importWarning}</p>
          <div className="flex justify-end gap-2">
            <button type="button" className="rounded-md px-3 py-1.5 text-sm" disabled={running} onClick={() => setOpen(false)}>
              {texts.cancel}
            </button>
            <button
              type="submit"
              disabled={running}
              className="inline-flex items-center gap-1.5 rounded-md bg-[var(--cinnabar)] px-3 py-1.5 text-sm text-white"
            >
              {running ? <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" /> : null}
              {running ? texts.importing : texts.importButton}
            </button>
          </div>
        </form>
      ) : (
        <button
          type="button"
          className="mt-3 rounded-md border border-[var(--ink-line)] px-3 py-1.5 text-sm hover:bg-[var(--ink-wash-strong)]"
          onClick={() => {
            setNotice(null);
            setOpen(true);
          }}
        >
          {texts.importButton}
        </button>
      )}
      {notice ? (
        <p role={notice.error ? 'alert' : 'status'} className={`mt-2 text-sm ${notice.error ? 'text-[var(--cinnabar)]' : 'text-[var(--ink-strong)]'}`}>
          {notice.message}
        </p>
      ) : null}
    </Card>
  );
}
