import { useI18n } from '../../frame/i18n/I18nProvider';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { useDocumentImport } from './DocumentImportProvider';

/** The banner above the pages after an import: how many documents came in, or that the account changed. */
export function DocumentImportNotice() {
  const { t } = useI18n();
  const { result, accountChanged, dismissNotice } = useDocumentImport();
  if (!result && !accountChanged) return null;
  const acknowledge = (
    <button type="button" onClick={dismissNotice} className="shrink-0 underline">
      {t.transfer.importAcknowledge}
    </button>
  );
  if (accountChanged) {
    return (
      <div role="alert" className="flex items-start justify-between gap-3 border-b border-[var(--cinnabar)] bg-[var(--cinnabar-soft)] px-4 py-2 text-sm text-[var(--cinnabar)]">
        <span>{t.errors.import_account_changed}</span>
        {acknowledge}
      </div>
    );
  }
  const gifs = result!.flattenedGifCount;
  return (
    <div role="status" className="flex items-start justify-between gap-3 border-b border-[var(--ink-line)] bg-[var(--ink-paper-soft)] px-4 py-2 text-sm text-[var(--ink-black)]">
      <span>
        {formatMessage(t.transfer.importSuccess, { count: result!.imported })}
        {gifs > 0 ? ` ${formatMessage(t.transfer.importGifFlattened, { count: gifs })}` : null}
      </span>
      {acknowledge}
    </div>
  );
}
