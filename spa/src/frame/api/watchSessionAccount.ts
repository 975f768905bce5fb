import type { Query, QueryClient } from '@tanstack/react-query';
import { conflictDraftLink } from './conflictDraftLink';
import { raiseSessionGeneration } from './sessionGeneration';

export const SESSION_QUERY_KEY = ['session'] as const;

const watched = new WeakSet<QueryClient>();

function accountOf(data: unknown): string | null {
  const user = (data as { user?: { authUserId?: unknown } | null } | undefined)?.user;
  return typeof user?.authUserId === 'string' ? user.authUserId : null;
}

function isSessionQuery(query: Query): boolean {
  return query.queryKey.length === 1 && query.queryKey[0] === 'session';
}

const notSession = (query: Query) => query.queryKey[0] !== 'session';

/**
 * Keeps one account's data out of another's: when the signed-in account
 * changes, answers in flight are refused (by generation) and every cached
 * query but the session is dropped before anything can render from it.
 */
export function watchSessionAccount(queryClient: QueryClient): void {
  if (watched.has(queryClient)) return;
  watched.add(queryClient);

  const initial = queryClient.getQueryData(SESSION_QUERY_KEY);
  let current = accountOf(initial);
  if (initial !== undefined) conflictDraftLink().setOwner(current);

  if (typeof window !== 'undefined') {
    window.addEventListener('storage', (event) => {
      if (!current || event.key !== conflictDraftLink().revocationKey(current) || event.oldValue === event.newValue) return;
      conflictDraftLink().clear(current);
      queryClient.setQueryData(SESSION_QUERY_KEY, (data: Record<string, unknown> | undefined) => ({ ...data, user: null }));
    });
  }

  queryClient.getQueryCache().subscribe((event) => {
    if (!isSessionQuery(event.query)) return;
    const counts = event.type === 'removed' || (event.type === 'updated' && event.action.type === 'success');
    if (!counts) return;
    const next = event.type === 'removed' ? null : accountOf(event.query.state.data);
    conflictDraftLink().setOwner(next);
    if (next === current) return;
    current = next;
    raiseSessionGeneration();
    void queryClient.cancelQueries({ queryKey: SESSION_QUERY_KEY, exact: true }, { silent: true, revert: false });
    void queryClient.resetQueries({ predicate: notSession });
    queryClient.removeQueries({ predicate: notSession });
  });
}
