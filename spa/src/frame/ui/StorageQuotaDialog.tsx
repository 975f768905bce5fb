import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { HardDrive } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { IMAGE_QUOTA_EVENT, type QuotaExceededDetail } from '../api/apiError';
import { formatMessage } from '../i18n/formatMessage';
import { useI18n } from '../i18n/I18nProvider';
import { queryKeys } from '../query/keys';
import { formatBytes } from './formatBytes';
import { useDialogFocus } from './useDialogFocus';
import { useOpenModalRegistration } from './useOpenModalRegistration';

export function StorageQuotaDialog() {
  const { t, locale } = useI18n();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [detail, setDetail] = useState<QuotaExceededDetail | null>(null);
  const titleId = useId();
  const bodyId = useId();

  useEffect(() => {
    const onQuota = (event: Event) => {
      setDetail((event as CustomEvent<QuotaExceededDetail>).detail);
      void queryClient.invalidateQueries({ queryKey: queryKeys.storageUsage });
    };
    window.addEventListener(IMAGE_QUOTA_EVENT, onQuota);
    return () => window.removeEventListener(IMAGE_QUOTA_EVENT, onQuota);
  }, [queryClient]);

  const open = detail !== null;
  useOpenModalRegistration(open);
  const dialog = useRef<HTMLDivElement>(null);
  const dismiss = useRef<HTMLButtonElement>(null);
  useDialogFocus(open, dialog, dismiss);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setDetail(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open]);

  if (!detail) return null;
  const close = () => setDetail(null);
  const manage = () => {
    close();
    void navigate({ to: '/settings', search: { section: 'storage' } });
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/45 p-4" onClick={close}>
      <div
        ref={dialog}
        role="alertdialog"
        tabIndex={-1}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={bodyId}
        className="w-full max-w-md rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] p-6 text-[var(--ink-black)] shadow-2xl"
        onClick={(event) => event.stopPropagation()}
      >
        <HardDrive aria-hidden="true" className="mb-3 h-6 w-6 text-[var(--cinnabar)]" />
        <h2 id={titleId} className="text-lg font-semibold">
          {t.storage.quotaDialogTitle}
        </h2>
        <p id={bodyId} className="mt-2 text-sm text-[var(--ink-strong)]">
          {formatMessage(t.storage.quotaDialogBody, {
            used: formatBytes(detail.usedBytes, locale),
            quota: formatBytes(detail.quotaBytes, locale),
          })}
        </p>
        <p className="mt-2 text-xs text-[var(--ink-mid)]">{t.storage.quotaDialogHint}</p>
        <div className="mt-5 flex justify-end gap-2">
          <button ref={dismiss} type="button" className="rounded-md px-3 py-1.5 text-sm hover:bg-[var(--ink-wash-strong)]" onClick={close}>
            {t.storage.quotaDialogDismiss}
          </button>
          <button type="button" className="rounded-md bg-[var(--cinnabar)] px-3 py-1.5 text-sm text-white" onClick={manage}>
            {t.storage.quotaDialogManage}
          </button>
        </div>
      </div>
    </div>
  );
}
