import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { useCallback, useMemo, useState } from 'react';
import { runLockLocalMode, runSignOut, runUseAccount, type AccountFlowDeps, type AccountFlowOutcome } from '../../accounts/accountFlows';
import { leaveDesktopLocalMode, lockDesktopLocalMode, selectLockedDesktopLocalMode } from '../../library/localMode/localMode';
import { desktopSyncSummary } from '../../library/sync/engine';
import { isDesktopApp } from '../desktop/bridge';
import { useI18n } from '../i18n/I18nProvider';
import { failureText } from '../i18n/errorText';
import { queryKeys } from '../query/keys';
import { useSignOut, type SessionData } from '../query/session';
import { confirmAction } from '../ui/confirmAction';
import { prepareDesktopLogout } from '../ui/desktopPreparation';

/** What this device still holds that the service has not. */
async function readSyncCounts() {
  const { pending, conflicts } = await desktopSyncSummary();
  return { pending, conflicts };
}

/** The user menu's account flows, with the error of the last one that failed. */
export function useAccountFlows() {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const signOut = useSignOut();
  const [error, setError] = useState<string | null>(null);

  const deps = useMemo<AccountFlowDeps>(
    () => ({
      desktop: isDesktopApp(),
      texts: t.desktopSync,
      prepareLogout: prepareDesktopLogout,
      readSyncSummary: readSyncCounts,
      confirm: (message) => confirmAction(message),
      signOut,
      selectLockedLocalMode: selectLockedDesktopLocalMode,
      lockLocalMode: lockDesktopLocalMode,
      leaveLocalMode: leaveDesktopLocalMode,
      dropCachedQueries: () =>
        queryClient.removeQueries({ predicate: (query) => !(query.queryKey.length === 1 && query.queryKey[0] === queryKeys.session[0]) }),
      clearSessionUser: () =>
        queryClient.setQueryData<SessionData>(queryKeys.session, (old) => ({ user: null, revocationVersion: old?.revocationVersion ?? 0 })),
      navigateHome: () => void navigate({ to: '/' }),
      beginAuthorization: async () => {
        const { beginDesktopAuthorization } = await import('../../accounts/desktopAuth/authorization');
        await beginDesktopAuthorization();
      },
      failureText: (failure) => failureText(t, failure),
    }),
    [t, queryClient, navigate, signOut],
  );

  const run = useCallback(async (flow: () => Promise<AccountFlowOutcome>) => {
    setError(null);
    const outcome = await flow();
    if (outcome.status === 'failed') setError(outcome.message);
    return outcome;
  }, []);

  return {
    error,
    dismissError: () => setError(null),
    signOut: () => run(() => runSignOut(deps)),
    enterLocalMode: () => run(() => runSignOut(deps, { enterLocalMode: true })),
    lockLocalMode: () => run(() => runLockLocalMode(deps)),
    useAccount: () => run(() => runUseAccount(deps)),
  };
}
