import { useEffect, type ReactNode } from 'react';
import { registerOpenModal } from '../../frame/ui/modals';

/** A side panel shown over the page below the large breakpoint; a modal while open. */
export function PanelDrawer({ side, label, closeLabel, onClose, children }: { side: 'left' | 'right'; label: string; closeLabel: string; onClose: () => void; children: ReactNode }) {
  useEffect(() => {
    const release = registerOpenModal();
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      release();
      document.body.style.overflow = overflow;
      window.removeEventListener('keydown', onKey);
    };
  }, [onClose]);

  return (
    <div className="fixed inset-0 z-40 lg:hidden">
      <button type="button" aria-label={closeLabel} className="absolute inset-0 bg-black/30" onClick={onClose} />
      <div
        role="dialog"
        aria-modal="true"
        aria-label={label}
        className={`absolute inset-y-0 flex w-[min(86vw,20rem)] flex-col bg-white shadow-xl dark:bg-neutral-900 ${side === 'left' ? 'left-0' : 'right-0'}`}
      >
        {children}
      </div>
    </div>
  );
}
