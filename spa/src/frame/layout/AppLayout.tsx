import { Outlet } from '@tanstack/react-router';
import { useEffect } from 'react';
import { useSession } from '../query/session';
import { useDocumentHead } from '../routes/useDocumentHead';
import { DesktopExportActions } from '../../export/DesktopExportActions';
import { LanguageSwitch } from './LanguageSwitch';
import { useAutomationHooks } from './useAutomationHooks';
import { StorageQuotaDialog } from '../ui/StorageQuotaDialog';
import { readColorTheme, showColorTheme } from '../ui/colorTheme';

/** The frame around every page: session, head upkeep, colour theme and the quota dialog. */
export function AppLayout() {
  // Observing the session installs the account guard for the whole page.
  useSession();
  useDocumentHead();
  useAutomationHooks();
  useEffect(() => showColorTheme(readColorTheme()), []);
  return (
    <div className="min-h-full">
      <header className="flex justify-end px-4 py-3">
        <LanguageSwitch />
      </header>
      <DesktopExportActions />
      <Outlet />
      <StorageQuotaDialog />
    </div>
  );
}
