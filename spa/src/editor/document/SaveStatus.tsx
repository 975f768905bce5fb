import type { EditorTexts } from '../services/editorTexts';

export type SaveState = 'idle' | 'saving' | 'saved' | 'backed-up' | 'failed' | 'conflict';

export interface SaveStatusProps {
  status: SaveState;
  errorCode?: string;
  texts: EditorTexts;
  errorText: (code: string) => string | undefined;
  onRetry: () => void;
}

/** The words of a failed save: what failed, why when known, and what happened to the draft. */
export function failedSaveText(status: 'backed-up' | 'failed', texts: EditorTexts, reason: string | undefined): string {
  const parts = [texts.saveFailed];
  if (reason) parts.push(reason);
  parts.push(status === 'backed-up' ? texts.saveFailedBackedUp : texts.saveBackupFailed);
  return parts.join(' · ');
}

export function SaveStatus({ status, errorCode, texts, errorText, onRetry }: SaveStatusProps) {
  switch (status) {
    case 'saving':
      return <span className="text-neutral-500">{texts.saving}</span>;
    case 'saved':
      return <span className="text-neutral-500">{texts.saved}</span>;
    case 'conflict':
      return <span className="vt-save-conflict text-red-600">{texts.resolveConflict}</span>;
    case 'backed-up':
    case 'failed': {
      const text = failedSaveText(status, texts, errorCode ? errorText(errorCode) : undefined);
      const tone = status === 'backed-up' ? 'vt-save-backed-up text-amber-600' : 'vt-save-failed text-red-600';
      return (
        <button type="button" className={`${tone} hover:underline`} onClick={onRetry}>
          {`${text} · ${texts.retrySave}`}
        </button>
      );
    }
    default:
      return null;
  }
}
