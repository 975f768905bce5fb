import { useEffect, useState } from 'react';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { Card } from '../../frame/ui/components/Card';
import { beginDesktopAuthorization, DESKTOP_AUTH_ERROR_EVENT, DESKTOP_AUTH_STALE_EVENT } from '../desktopAuth/authorization';
import { DesktopAccountMismatchError, DesktopCredentialStoreError } from '../desktopAuth/errors';

export function isDesktopAccountMismatch(error: unknown): boolean {
  return error instanceof DesktopAccountMismatchError || (error instanceof Error && error.message === 'desktop_token_account_mismatch');
}

function isCredentialStoreFailure(error: unknown): boolean {
  return error instanceof DesktopCredentialStoreError || (error instanceof Error && error.message === 'desktop_credential_store_unavailable');
}

/**
 * Shown when the session could not be checked. A new browser sign-in is
 * offered where retrying cannot help: another account's tokens, or a saved
 * sign-in that cannot be read (the new one overwrites it unread).
 */
export function DesktopSessionErrorPanel({
  error,
  retrying,
  onRetry,
  compact = false,
}: {
  error: unknown;
  retrying: boolean;
  onRetry: () => void;
  compact?: boolean;
}) {
  const { t } = useI18n();
  const texts = t.desktopAuth;
  const [reauthorizing, setReauthorizing] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);

  useEffect(() => {
    const failed = () => setNotice(texts.failed);
    window.addEventListener(DESKTOP_AUTH_ERROR_EVENT, failed);
    window.addEventListener(DESKTOP_AUTH_STALE_EVENT, failed);
    return () => {
      window.removeEventListener(DESKTOP_AUTH_ERROR_EVENT, failed);
      window.removeEventListener(DESKTOP_AUTH_STALE_EVENT, failed);
    };
  }, [texts]);

  const mismatch = isDesktopAccountMismatch(error);
  const unreadable = isCredentialStoreFailure(error);
  const message = mismatch ? texts.accountMismatch : unreadable ? texts.credentialsUnavailable : texts.sessionRetryHint;

  const reauthorize = async () => {
    setReauthorizing(true);
    setNotice(null);
    try {
      await beginDesktopAuthorization();
      setNotice(texts.reauthorizeOpened);
    } catch {
      setNotice(texts.failed);
    } finally {
      setReauthorizing(false);
    }
  };

  return (
    <Card className={compact ? 'mx-4 my-2 flex flex-wrap items-center gap-3 px-4 py-2' : 'mx-auto my-16 flex max-w-lg flex-col gap-4 p-6'}>
      <h2 className={compact ? 'text-sm font-semibold text-[var(--ink-black)]' : 'text-xl text-[var(--ink-black)]'}>{texts.sessionUnavailable}</h2>
      <p className="text-sm text-[var(--ink-mid)]">{message}</p>
      <div className="flex gap-3">
        <button
          type="button"
          onClick={onRetry}
          disabled={retrying || reauthorizing}
          className="rounded-md border border-[var(--ink-black)] px-4 py-2 text-sm text-[var(--ink-black)] disabled:opacity-50"
        >
          {texts.retrySession}
        </button>
        {(mismatch || unreadable) && (
          <button
            type="button"
            onClick={() => void reauthorize()}
            disabled={reauthorizing}
            className="rounded-md bg-[var(--ink-black)] px-4 py-2 text-sm text-[var(--ink-paper)] disabled:opacity-50"
          >
            {texts.reauthorize}
          </button>
        )}
      </div>
      {notice && (
        <p role="status" className="text-sm text-[var(--cinnabar)]">
          {notice}
        </p>
      )}
    </Card>
  );
}
