import { ApiError } from '../../frame/api/apiError';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { lookupText } from '../../frame/i18n/errorText';
import type { Dictionary } from '../../frame/i18n/dictionaries';
import { ImportValidationError } from './documentTransferCore';
import { ImportInterruptedError, UnsupportedImportFormatError } from './importErrors';

type TransferTexts = Dictionary['transfer'];
type ErrorTexts = Dictionary['errors'];

const VALIDATION_TEXTS: Readonly<Record<string, keyof TransferTexts>> = {
  too_many_files: 'importTooManyFiles',
  import_too_large: 'importTooLarge',
  document_too_large: 'importDocumentTooLarge',
  image_too_large: 'importImageTooLarge',
  too_deep: 'importTooDeep',
  no_markdown_files: 'importNoMarkdown',
  archive_failed: 'importArchiveFailed',
};

function interruptionReason(error: ImportInterruptedError, transfer: TransferTexts, errors: ErrorTexts): string {
  if (error.phase === 'image-check') return transfer.importImageCheckFailed;
  if (error.phase === 'session-check') return transfer.importSessionCheckFailed;
  const cause = error.cause;
  if (cause instanceof ApiError) return lookupText(errors, cause.code) ?? cause.message;
  return cause instanceof Error ? getImportErrorMessage(cause, transfer, errors) : transfer.importFailed;
}

/** The text to show for a failed or interrupted import. */
export function getImportErrorMessage(error: unknown, transfer: TransferTexts, errors: ErrorTexts): string {
  if (error instanceof ImportInterruptedError) {
    const text = error.canResume ? transfer.importPartial : transfer.importUncertain;
    return formatMessage(text, { count: error.imported, total: error.total, reason: interruptionReason(error, transfer, errors) });
  }
  if (error instanceof ApiError) {
    const text = lookupText(errors, error.code);
    if (text) return text;
  }
  if (error instanceof UnsupportedImportFormatError) return formatMessage(transfer.unsupportedImportFormat, { filename: error.filename });
  if (error instanceof ImportValidationError) {
    const key = VALIDATION_TEXTS[error.reason];
    if (key) return formatMessage(transfer[key], { filename: error.filename ?? '' });
  }
  return transfer.importFailed;
}
