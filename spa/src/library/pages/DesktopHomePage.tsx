import { lazy, Suspense } from 'react';
import { DesktopLoginPage } from '../../accounts/pages/DesktopLoginPage';
import { DesktopSessionErrorPanel, isDesktopAccountMismatch } from '../../accounts/pages/DesktopSessionErrorPanel';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { useSession } from '../../frame/query/session';
import { loadDesktopWorkspace } from './desktopWorkspaceModule';
import { HomeSpinner } from './HomeSpinner';

const DesktopWorkspace = lazy(() => loadDesktopWorkspace().then((module) => ({ default: module.DesktopWorkspace })));

/** The shell's home page "/": the sign-in screen, or the desktop workspace. */
export function DesktopHomePage() {
  const { t } = useI18n();
  const session = useSession();
  const user = session.data?.user ?? null;
  if (session.isPending) return <HomeSpinner label={t.desktopAuth.loading} />;
  if ((session.isError && !user) || isDesktopAccountMismatch(session.error)) {
    return <DesktopSessionErrorPanel error={session.error} retrying={session.isFetching} onRetry={() => void session.refetch()} />;
  }
  if (!user) return <DesktopLoginPage />;
  return (
    <Suspense fallback={<HomeSpinner label={t.editor.loading} />}>
      <DesktopWorkspace key={user.authUserId} user={user} />
    </Suspense>
  );
}
