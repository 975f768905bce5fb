import { QueryClientProvider } from '@tanstack/react-query';
import { RouterProvider } from '@tanstack/react-router';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { readLocalModeConfigAtStartup } from '../../library/localMode/localMode';
import { isDesktopApp } from '../desktop/bridge';
import { setDesktopMenuLocale } from '../desktop/menu';
import { I18nProvider } from '../i18n/I18nProvider';
import { createAppQueryClient } from '../query/queryClient';
import { createAppRouter, type AppRouter } from '../routes/router';
import { homeAddressOfEntryFile } from './entryAddress';
import { isFramed } from './framed';
import { blockFileDropNavigation, invalidateOnDesktopSync } from './listeners';
import { mountWhenReady } from './mountWhenReady';
import { exposeShellTestHooks } from './testHooks';

function matchedRoutePreloads(router: AppRouter): Array<Promise<unknown>> {
  const { pathname, search } = window.location;
  const matches = router.matchRoutes(pathname, Object.fromEntries(new URLSearchParams(search)));
  return matches.map((match) => {
    const route = (router.routesById as Record<string, { options: { component?: unknown } } | undefined>)[match.routeId];
    const component = route?.options.component as { preload?: () => Promise<unknown> } | undefined;
    return component?.preload?.() ?? Promise.resolve();
  });
}

/** Starts the page inside `#root`; every failure rejects the answer. */
export async function boot(): Promise<void> {
  if (isFramed()) return;
  const queryClient = createAppQueryClient();
  blockFileDropNavigation();
  if (isDesktopApp()) {
    const home = homeAddressOfEntryFile(window.location);
    if (home) window.history.replaceState(window.history.state, '', home);
    invalidateOnDesktopSync(queryClient);
    // Not awaited: the sign-in reports its own failures.
    void import('../../accounts/desktopAuth')
      .then((desktopAuth) => desktopAuth.initializeDesktopAuth())
      .catch((failure: unknown) => console.error('Desktop sign-in could not start', failure));
    exposeShellTestHooks();
    // The sign-in screen's local library card shows its status as it mounts.
    readLocalModeConfigAtStartup();
  }
  const router = createAppRouter();
  // The shell's page is never pre-rendered: the matched page's modules are asked for
  // with the entry's run, not once the router resolves after mounting. A failure
  // here is the router's to report when it loads the page itself.
  if (isDesktopApp()) for (const preload of matchedRoutePreloads(router)) preload.catch(() => undefined);
  const root = document.getElementById('root');
  if (!root) throw new Error('The page has no #root element');
  return mountWhenReady(
    root,
    () => matchedRoutePreloads(router),
    () =>
      createRoot(root).render(
        <StrictMode>
          <I18nProvider syncMenuLocale={setDesktopMenuLocale}>
            <QueryClientProvider client={queryClient}>
              <RouterProvider router={router} />
            </QueryClientProvider>
          </I18nProvider>
        </StrictMode>,
      ),
  );
}
