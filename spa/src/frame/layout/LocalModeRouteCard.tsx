import { WifiOff } from 'lucide-react';
import { useI18n } from '../i18n/I18nProvider';
import { Card } from '../ui/components/Card';

/** Shown in local mode in place of a page that needs the network. */
export function LocalModeRouteCard({ onUseAccount }: { onUseAccount: () => void }) {
  const { t } = useI18n();
  return (
    <div className="mx-auto flex w-full max-w-md px-4 py-16">
      <Card className="flex w-full flex-col items-center gap-3 p-8 text-center">
        <WifiOff aria-hidden="true" className="h-8 w-8 text-[var(--cinnabar)]" />
        <h1 className="text-lg font-semibold text-[var(--ink-black)]">{t.desktopLocalMode.badge}</h1>
        <p className="text-sm text-[var(--ink-mid)]">{t.desktopLocalMode.networkDisabled}</p>
        <button type="button" onClick={onUseAccount} className="mt-2 rounded-md border border-[var(--ink-black)] px-4 py-2 text-sm text-[var(--ink-black)]">
          {t.desktopLocalMode.useAccount}
        </button>
      </Card>
    </div>
  );
}
