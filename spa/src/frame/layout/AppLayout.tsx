import { Link, Outlet, useRouterState } from '@tanstack/react-router';
import { useCallback, useEffect, useState } from 'react';
import { DesktopExportActions } from '../../export/DesktopExportActions';
import { QuickOpenDialog } from '../../workspace/search/QuickOpenDialog';
import { isDesktopLocalModeSelected } from '../../library/localMode/localMode';
import { DocumentImportNotice } from '../../library/transfer/DocumentImportNotice';
import { DocumentImportProvider } from '../../library/transfer/DocumentImportProvider';
import { isDesktopApp } from '../desktop/bridge';
import { useI18n } from '../i18n/I18nProvider';
import { useSession } from '../query/session';
import { isEditorRoute, isLocalModeRoute, matchesRoute } from '../routes/routeMatching';
import { useDocumentHead } from '../routes/useDocumentHead';
import { KeyboardShortcutsDialog } from '../shortcuts/KeyboardShortcutsDialog';
import { useShortcutHelpKey } from '../shortcuts/useShortcutHelpKey';
import { applyColorTheme, readColorTheme, showColorTheme, type ColorTheme } from '../ui/colorTheme';
import { hasOpenModal } from '../ui/modals';
import { StorageQuotaDialog } from '../ui/StorageQuotaDialog';
import { requestDesktopUpdateCheck } from '../updates/updateCheck';
import { AppFooter } from './AppFooter';
import { AppHeader } from './AppHeader';
import { LocalModeRouteCard } from './LocalModeRouteCard';
import { useAccountFlows } from './useAccountFlows';
import { useAutomationHooks } from './useAutomationHooks';
import { useDesktopMenuSync } from './useDesktopMenuSync';
import { UserMenu } from './UserMenu';

export const EDITOR_SCROLL_LOCK_CLASS = 'vt-editor-root-scroll-lock';

/** The frame around every page: header, the page or the local-mode card, footer and overlays. */
export function AppLayout() {
  const { t } = useI18n();
  // Observing the session installs the account guard for the whole page.
  const session = useSession();
  useDocumentHead();
  useAutomationHooks();
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const desktop = isDesktopApp();
  const user = session.data?.user ?? null;
  const localMode = desktop && (user?.isLocalMode === true || isDesktopLocalModeSelected());
  const editorRoute = isEditorRoute(pathname);

  const [theme, setTheme] = useState<ColorTheme>(readColorTheme);
  useEffect(() => showColorTheme(readColorTheme()), []);
  const toggleTheme = () => {
    const next = theme === 'dark' ? 'light' : 'dark';
    setTheme(next);
    applyColorTheme(next);
  };

  const [helpOpen, setHelpOpen] = useState(false);
  useShortcutHelpKey(helpOpen, setHelpOpen);
  const showShortcuts = useCallback(() => {
    if (!hasOpenModal()) setHelpOpen(true);
  }, []);
  const closeShortcuts = useCallback(() => setHelpOpen(false), []);

  useDesktopMenuSync({ pathname, signedIn: user !== null, localMode, showShortcuts });

  useEffect(() => {
    if (!editorRoute) return;
    document.documentElement.classList.add(EDITOR_SCROLL_LOCK_CLASS);
    return () => document.documentElement.classList.remove(EDITOR_SCROLL_LOCK_CLASS);
  }, [editorRoute]);

  const flows = useAccountFlows();

  let account = null;
  if (user) {
    account = (
      <UserMenu
        user={user}
        localMode={localMode}
        desktop={desktop}
        pathname={pathname}
        actions={{
          checkForUpdates: requestDesktopUpdateCheck,
          enterLocalMode: () => void flows.enterLocalMode(),
          useAccount: () => void flows.useAccount(),
          showShortcuts,
          signOut: () => void flows.signOut(),
          lockLocalMode: () => void flows.lockLocalMode(),
        }}
      />
    );
  } else if (!session.isPending) {
    account = (
      <Link to={desktop ? '/' : '/login'} className="rounded-md px-3 py-1.5 text-sm text-[var(--ink-strong)] hover:bg-[var(--ink-wash-strong)]">
        {localMode ? t.desktopLocalMode.badge : t.nav.login}
      </Link>
    );
  }

  const showFooter = !desktop && !editorRoute && !matchesRoute(pathname, '/share');
  return (
    <div className={editorRoute ? 'flex min-h-screen flex-col lg:h-screen lg:overflow-hidden' : 'flex min-h-screen flex-col'}>
      <AppHeader
        pathname={pathname}
        desktop={desktop}
        localMode={localMode}
        theme={theme}
        onToggleTheme={toggleTheme}
        search={user ? <QuickOpenDialog /> : null}
        account={account}
      />
      {flows.error && (
        <div role="alert" className="flex items-start justify-between gap-3 border-b border-[var(--cinnabar)] bg-[var(--cinnabar-soft)] px-4 py-2 text-sm text-[var(--ink-black)]">
          <span>{flows.error}</span>
          <button type="button" onClick={flows.dismissError} className="shrink-0 underline">
            {t.common.dismiss}
          </button>
        </div>
      )}
      <DesktopExportActions />
      <DocumentImportProvider owner={user?.authUserId ?? null}>
        <DocumentImportNotice />
        <main className={editorRoute ? 'flex min-h-0 flex-1 flex-col' : 'flex-1'}>
          {localMode && !isLocalModeRoute(pathname) ? <LocalModeRouteCard onUseAccount={() => void flows.useAccount()} /> : <Outlet />}
        </main>
      </DocumentImportProvider>
      {showFooter && <AppFooter />}
      <StorageQuotaDialog />
      {helpOpen && <KeyboardShortcutsDialog onClose={closeShortcuts} />}
    </div>
  );
}
