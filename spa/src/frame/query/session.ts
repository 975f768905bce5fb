import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { ApiError } from '../api/apiError';
import { conflictDraftLink } from '../api/conflictDraftLink';
import { getSession, logout, type SessionAnswer, type SessionUser } from '../api/operations/auth';
import { watchSessionAccount } from '../api/watchSessionAccount';
import { isDesktopApp } from '../desktop/bridge';
import { queryKeys } from './keys';

export interface SessionData extends SessionAnswer {
  /** Raised each time the service refuses the session. */
  revocationVersion: number;
}

interface ShareQueryData {
  document?: { isPreview?: boolean };
}

function accountOf(queryClient: QueryClient): string | null {
  return queryClient.getQueryData<SessionData>(queryKeys.session)?.user?.authUserId ?? null;
}

/** A refused session ends every signed-in share view; guest views that showed a full document are refetched. */
function forgetSignedInShares(queryClient: QueryClient) {
  queryClient.removeQueries({ queryKey: queryKeys.share, predicate: (query) => query.queryKey[2] !== 'guest' });
  void queryClient.resetQueries({
    queryKey: queryKeys.share,
    predicate: (query) => {
      if (query.queryKey[2] !== 'guest') return false;
      const data = query.state.data as ShareQueryData | undefined;
      return query.state.fetchStatus === 'fetching' || data?.document?.isPreview === false;
    },
  });
}

export function sessionQueryOptions(queryClient: QueryClient) {
  watchSessionAccount(queryClient);
  return {
    queryKey: queryKeys.session,
    retry: false,
    staleTime: 60_000,
    queryFn: async ({ signal }: { signal: AbortSignal }): Promise<SessionData> => {
      const revocationVersion = queryClient.getQueryData<SessionData>(queryKeys.session)?.revocationVersion ?? 0;
      try {
        return { ...(await getSession(signal)), revocationVersion };
      } catch (error) {
        if (signal.aborted) throw error;
        if (error instanceof ApiError && (error.status === 401 || error.status === 403)) {
          forgetSignedInShares(queryClient);
          return { user: null, revocationVersion: revocationVersion + 1 };
        }
        throw error;
      }
    },
  };
}

export function useSession() {
  const queryClient = useQueryClient();
  return useQuery(sessionQueryOptions(queryClient));
}

export function useUser(): SessionUser | undefined {
  return useSession().data?.user ?? undefined;
}

/**
 * Signs out. In a browser a failed request leaves everything as it was; in the
 * shell the local clean-up runs anyway, since the stored session is gone.
 */
export function useSignOut(): () => Promise<void> {
  const queryClient = useQueryClient();
  return useCallback(async () => {
    const account = accountOf(queryClient);
    const cleanUp = () => {
      if (account) conflictDraftLink().revoke(account);
      if (accountOf(queryClient) !== account) return;
      queryClient.removeQueries({ queryKey: queryKeys.share });
      // Removing a query does not tell its mounted observers: they are shown the signed-out
      // value first.
      queryClient.setQueryData<SessionData>(queryKeys.session, (old) => ({ user: null, revocationVersion: old?.revocationVersion ?? 0 }));
      queryClient.removeQueries({ queryKey: queryKeys.session, exact: true });
    };
    if (isDesktopApp()) {
      try {
        await logout();
      } finally {
        cleanUp();
      }
      return;
    }
    await logout();
    cleanUp();
  }, [queryClient]);
}
