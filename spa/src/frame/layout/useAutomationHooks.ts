import { useEffect } from 'react';
import { useSignOut } from '../query/session';

declare global {
  interface Window {
    /** Set by development builds of the shell under WebDriver automation. */
    __VANTREL_AUTOMATION__?: boolean;
    __VANTREL_TEST_SIGN_OUT__?: () => Promise<void>;
    /** The desktop fetches, for the shell's benchmarks. */
    __VANTREL_TEST_DESKTOP_FETCH__?: () => Promise<unknown>;
    /** The library's store, synchronisation and image upload, for the shell's sync tests and benchmarks. */
    __VANTREL_TEST_LIBRARY__?: () => Promise<unknown>;
  }
}

async function desktopFetches() {
  const [{ desktopFetch }, { desktopNativeFetch, refreshDesktopSession }] = await Promise.all([
    import('../../accounts/desktopFetch'),
    import('../../accounts/desktopAuth'),
  ]);
  return { desktopFetch, desktopNativeFetch, refreshDesktopSession };
}

async function libraryModules() {
  const [store, sync, images, upload, database, exportArchive] = await Promise.all([
    import('../../library/offline/store'),
    import('../../library/sync/engine'),
    import('../api/operations/images'),
    import('../../library/images/upload'),
    import('../../library/offline/database'),
    import('../../library/transfer/exportArchive'),
  ]);
  return { store, sync, images, upload, database, exportArchive };
}

/** Under automation only: lets shell tests sign out the way the user menu will, and time the fetches. */
export function useAutomationHooks(): void {
  const signOut = useSignOut();
  useEffect(() => {
    if (!window.__VANTREL_AUTOMATION__) return;
    window.__VANTREL_TEST_SIGN_OUT__ = signOut;
    window.__VANTREL_TEST_DESKTOP_FETCH__ = desktopFetches;
    window.__VANTREL_TEST_LIBRARY__ = libraryModules;
    return () => {
      if (window.__VANTREL_TEST_SIGN_OUT__ === signOut) delete window.__VANTREL_TEST_SIGN_OUT__;
    };
  }, [signOut]);
}
