import { useEffect, useState, type FormEvent } from 'react';
import { errorCode } from '../../library/offline/errors';
import { configureDesktopLocalMode, desktopLocalModeStatus, startupLocalModeConfigured, unlockDesktopLocalMode } from '../../library/localMode/localMode';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { Card } from '../../frame/ui/components/Card';

type LocalModeTexts = ReturnType<typeof useI18n>['t']['desktopLocalMode'];

export function localModeErrorText(texts: LocalModeTexts, failure: unknown): string {
  switch (errorCode(failure)) {
    case 'local_mode_password_too_short':
      return texts.passwordTooShort;
    case 'local_mode_password_invalid':
      return texts.passwordInvalid;
    default:
      return texts.failed;
  }
}

/**
 * Sets up or unlocks the encrypted local library. The sign-in screen owns the
 * error line and the busy state shared with the account card.
 */
export function LocalModeCard({ busy, onRun, onError }: { busy: boolean; onRun: (action: () => Promise<void>) => Promise<void>; onError: (message: string) => void }) {
  const { t } = useI18n();
  const texts = t.desktopLocalMode;
  // The status still comes from the effect below, which takes the start-up read and answers the same.
  const [configured, setConfigured] = useState<boolean | null>(startupLocalModeConfigured);
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');

  useEffect(() => {
    let active = true;
    desktopLocalModeStatus().then(
      (status) => active && setConfigured(status.configured),
      () => active && setConfigured(false),
    );
    return () => {
      active = false;
    };
  }, []);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (configured === false && password !== confirmation) {
      onError(texts.passwordMismatch);
      return;
    }
    void onRun(async () => {
      try {
        if (configured) await unlockDesktopLocalMode(password);
        else await configureDesktopLocalMode(password);
      } catch (failure) {
        setPassword('');
        setConfirmation('');
        onError(localModeErrorText(texts, failure));
        throw failure;
      }
    });
  };

  const settingUp = configured === false;
  return (
    <Card className="flex flex-1 flex-col gap-4 p-6">
      <p className="text-xs font-semibold tracking-widest text-[var(--ink-faint)] uppercase">{texts.badge}</p>
      <h2 className="text-xl text-[var(--ink-black)]">{texts.cardTitle}</h2>
      <p className="text-sm text-[var(--ink-mid)]">{settingUp ? texts.setupDescription : texts.unlockDescription}</p>
      {settingUp && <p className="text-sm text-[var(--ink-strong)]">{texts.noRecovery}</p>}
      <form className="flex flex-col gap-3" onSubmit={submit} aria-label={texts.cardTitle}>
        <label className="flex flex-col gap-1 text-sm text-[var(--ink-strong)]">
          {texts.password}
          <input
            type="password"
            name="local-mode-password"
            required
            autoComplete={settingUp ? 'new-password' : 'current-password'}
            placeholder={settingUp ? texts.passwordPlaceholder : undefined}
            value={password}
            disabled={busy || configured === null}
            onChange={(event) => setPassword(event.target.value)}
            className="rounded-md border border-[var(--ink-line)] bg-transparent px-3 py-2"
          />
        </label>
        {settingUp && (
          <label className="flex flex-col gap-1 text-sm text-[var(--ink-strong)]">
            {texts.confirmPassword}
            <input
              type="password"
              name="local-mode-password-confirmation"
              required
              autoComplete="new-password"
              value={confirmation}
              disabled={busy}
              onChange={(event) => setConfirmation(event.target.value)}
              className="rounded-md border border-[var(--ink-line)] bg-transparent px-3 py-2"
            />
          </label>
        )}
        <button
          type="submit"
          disabled={busy || configured === null}
          className="rounded-md border border-[var(--ink-black)] px-4 py-2 text-sm text-[var(--ink-black)] disabled:opacity-50"
        >
          {busy ? texts.working : settingUp ? texts.setUp : texts.unlock}
        </button>
      </form>
    </Card>
  );
}
