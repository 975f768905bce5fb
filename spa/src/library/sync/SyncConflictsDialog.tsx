import { useEffect, useId, useRef } from 'react';
import type { Dictionary } from '../../frame/i18n/dictionaries';
import { useDialogFocus } from '../../frame/ui/useDialogFocus';
import { useOpenModalRegistration } from '../../frame/ui/useOpenModalRegistration';
import type { ConflictChoice, ConflictEntry } from './conflicts';

export interface SyncConflictsDialogProps {
  open: boolean;
  conflicts: ConflictEntry[];
  texts: Dictionary['desktopSync'];
  onClose(): void;
  onResolve(docId: string, choice: ConflictChoice): void;
}

/** One card per conflicted document; a copy whose service side cannot be read can only be kept as it is here. */
export function SyncConflictsDialog({ open, conflicts, texts, onClose, onResolve }: SyncConflictsDialogProps) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useOpenModalRegistration(open);
  useDialogFocus(open, dialog);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, onClose]);

  if (!open) return null;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/45 p-4" onClick={onClose}>
      <div
        ref={dialog}
        role="dialog"
        tabIndex={-1}
        aria-modal="true"
        aria-labelledby={titleId}
        className="max-h-[80vh] w-full max-w-lg overflow-y-auto rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] p-6 text-[var(--ink-black)] shadow-2xl"
        onClick={(event) => event.stopPropagation()}
      >
        <h2 id={titleId} className="text-lg font-semibold">
          {texts.conflictsTitle}
        </h2>
        <p className="mt-2 text-sm text-[var(--ink-strong)]">{texts.conflictsDescription}</p>
        <ul className="mt-4 space-y-3">
          {conflicts.map((conflict) => (
            <li key={conflict.docId} className="rounded-lg border border-[var(--ink-line)] p-3">
              <p className="truncate text-sm font-medium">{conflict.title || conflict.docId}</p>
              <div className="mt-2 flex gap-2">
                <button type="button" className="rounded-md bg-[var(--cinnabar)] px-3 py-1.5 text-sm text-white" onClick={() => onResolve(conflict.docId, 'local')}>
                  {texts.keepLocal}
                </button>
                {conflict.remote && (
                  <button type="button" className="rounded-md px-3 py-1.5 text-sm hover:bg-[var(--ink-wash-strong)]" onClick={() => onResolve(conflict.docId, 'remote')}>
                    {texts.useCloud}
                  </button>
                )}
              </div>
            </li>
          ))}
        </ul>
        <div className="mt-5 flex justify-end">
          <button type="button" className="rounded-md px-3 py-1.5 text-sm hover:bg-[var(--ink-wash-strong)]" onClick={onClose}>
            {texts.close}
          </button>
        </div>
      </div>
    </div>
  );
}
