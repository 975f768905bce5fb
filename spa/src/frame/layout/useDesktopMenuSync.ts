import { useNavigate } from '@tanstack/react-router';
import { useEffect } from 'react';
import { isDesktopApp } from '../desktop/bridge';
import { desktopMenuEnabledActions, setDesktopMenuEnabled } from '../desktop/menu';
import { requestDesktopUpdateCheck } from '../updates/updateCheck';
import { useDesktopMenuAction } from '../ui/useDesktopMenuAction';

/**
 * The native menu's frame actions, and its enabled items kept in step with the
 * screen: pushed again on every change of path, sign-in or local mode.
 */
export function useDesktopMenuSync({
  pathname,
  signedIn,
  localMode,
  showShortcuts,
}: {
  pathname: string;
  signedIn: boolean;
  localMode: boolean;
  showShortcuts: () => void;
}): void {
  const navigate = useNavigate();

  useDesktopMenuAction((action) => {
    if (action === 'open-documentation') void navigate({ to: '/docs' });
    else if (action === 'show-keyboard-shortcuts') showShortcuts();
    else if (action === 'check-updates' && !localMode) requestDesktopUpdateCheck();
  });

  useEffect(() => {
    if (!isDesktopApp()) return;
    void setDesktopMenuEnabled(desktopMenuEnabledActions(pathname, signedIn, localMode));
  }, [pathname, signedIn, localMode]);
}
