import { useEffect } from 'react';
import { useSignOut } from '../query/session';

declare global {
  interface Window {
    /** Set by development builds of the shell under WebDriver automation. */
    __VANTREL_AUTOMATION__?: boolean;
    __VANTREL_TEST_SIGN_OUT__?: () => Promise<void>;
  }
}

/** Under automation only: lets shell tests sign out the way the user menu will. */
export function useAutomationHooks(): void {
  const signOut = useSignOut();
  useEffect(() => {
    if (!window.__VANTREL_AUTOMATION__) return;
    window.__VANTREL_TEST_SIGN_OUT__ = signOut;
    return () => {
      if (window.__VANTREL_TEST_SIGN_OUT__ === signOut) delete window.__VANTREL_TEST_SIGN_OUT__;
    };
  }, [signOut]);
}
