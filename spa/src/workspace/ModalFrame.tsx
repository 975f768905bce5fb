import { Loader2 } from 'lucide-react';
import { useRef, type ReactNode } from 'react';
import { useDialogFocus } from '../frame/ui/useDialogFocus';
import { useOpenModalRegistration } from '../frame/ui/useOpenModalRegistration';

export interface ModalFrameProps {
  labelledBy: string;
  /** Size and layout classes of the dialog box. */
  className: string;
  /** A click on the backdrop. */
  onDismiss: () => void;
  children: ReactNode;
}

/** The editor pane's dialogs: counted as open, focus kept inside, dismissed by a backdrop click. */
export function ModalFrame({ labelledBy, className, onDismiss, children }: ModalFrameProps) {
  const dialog = useRef<HTMLDivElement>(null);
  useOpenModalRegistration(true);
  useDialogFocus(true, dialog);
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/45 p-4" onClick={onDismiss}>
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
        className={`rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] p-5 text-[var(--ink-black)] shadow-2xl ${className}`}
        onClick={(event) => event.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}

/** The dialog's main action, with a spinner while it runs. */
export function PrimaryButton({ busy, disabled, onClick, children }: { busy: boolean; disabled: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      disabled={disabled}
      className="flex items-center gap-1 rounded-md bg-[var(--cinnabar)] px-3 py-1.5 text-sm text-white disabled:opacity-60"
      onClick={onClick}
    >
      {busy && <Loader2 aria-hidden="true" className="h-3 w-3 animate-spin" />}
      {children}
    </button>
  );
}

export const SECONDARY_BUTTON = 'rounded-md px-3 py-1.5 text-sm hover:bg-[var(--ink-wash-strong)]';
