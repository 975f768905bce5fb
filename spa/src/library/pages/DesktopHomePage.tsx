import { Loader2 } from 'lucide-react';
import { DesktopLoginPage } from '../../accounts/pages/DesktopLoginPage';
import { DesktopSessionErrorPanel, isDesktopAccountMismatch } from '../../accounts/pages/DesktopSessionErrorPanel';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { ComingSoonPage } from '../../frame/pages/ComingSoonPage';
import { useSession } from '../../frame/query/session';

/** The shell's home page "/": nobody signed in sees the sign-in screen. */
export function DesktopHomePage() {
  const { t } = useI18n();
  const session = useSession();
  const user = session.data?.user ?? null;
  if (session.isPending) {
    return (
      <div role="status" className="flex min-h-[40vh] items-center justify-center gap-2 text-sm text-[var(--ink-faint)]">
        <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" />
        {t.desktopAuth.loading}
      </div>
    );
  }
  if ((session.isError && !user) || isDesktopAccountMismatch(session.error)) {
    return <DesktopSessionErrorPanel error={session.error} retrying={session.isFetching} onRetry={() => void session.refetch()} />;
  }
  if (!user) return <DesktopLoginPage />;
  // The workspace itself (continue writing, recent documents, sync) lands with the library's home.
  return <ComingSoonPage />;
}
