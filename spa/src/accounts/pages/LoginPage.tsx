import { lazy, Suspense } from 'react';
import { isDesktopApp } from '../../frame/desktop/bridge';
import { ComingSoonPage } from '../../frame/pages/ComingSoonPage';
import { PendingPage } from '../../frame/pages/PendingPage';

// In the shell, sign-in and registration both happen in the browser: the
// desktop sign-in screen stands for both. The web form lands with its own work.
const DesktopLoginPage = lazy(() => import('./DesktopLoginPage').then((module) => ({ default: module.DesktopLoginPage })));

export function LoginPage() {
  if (!isDesktopApp()) return <ComingSoonPage />;
  return (
    <Suspense fallback={<PendingPage />}>
      <DesktopLoginPage />
    </Suspense>
  );
}

export const LoginRoute = LoginPage;
export const RegisterRoute = LoginPage;
