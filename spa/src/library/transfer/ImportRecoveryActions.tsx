import { useI18n } from '../../frame/i18n/I18nProvider';
import type { ImportInterruptedError } from './importErrors';
import { getImportErrorMessage } from './importMessages';

export interface ImportRecoveryActionsProps {
  pending: ImportInterruptedError | null;
  busy: boolean;
  waiting: boolean;
  onResume: () => void;
  onDiscard: () => void;
}

/** While an import waits out a rate limit, or after it stopped halfway: what happened and what can be done. */
export function ImportRecoveryActions({ pending, busy, waiting, onResume, onDiscard }: ImportRecoveryActionsProps) {
  const { t } = useI18n();
  if (waiting) {
    return (
      <p role="status" className="mb-4 rounded-lg border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] px-4 py-3 text-sm text-[var(--ink-strong)]">
        {t.transfer.importWaiting}
      </p>
    );
  }
  if (!pending) return null;
  return (
    <div className="mb-4 rounded-lg border border-[var(--cinnabar)] bg-[var(--cinnabar-soft)] px-4 py-3 text-sm">
      <p role="alert" className="text-[var(--ink-black)]">
        {getImportErrorMessage(pending, t.transfer, t.errors)}
      </p>
      <p className="mt-1 text-[var(--ink-mid)]">{t.transfer.importKeepSaved}</p>
      <div className="mt-3 flex flex-wrap gap-2">
        {pending.canResume ? (
          <button type="button" disabled={busy} onClick={onResume} className="rounded-md bg-[var(--cinnabar)] px-3 py-1.5 text-white disabled:opacity-50">
            {t.transfer.importResume}
          </button>
        ) : null}
        <button type="button" disabled={busy} onClick={onDiscard} className="rounded-md px-3 py-1.5 hover:bg-[var(--ink-wash-strong)] disabled:opacity-50">
          {t.transfer.importFinish}
        </button>
      </div>
    </div>
  );
}
