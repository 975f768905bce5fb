import type { QueryClient } from '@tanstack/react-query';
import { queryKeys } from './keys';

// Long operations (imports, bulk moves) make many writes; counting nested
// begin/end pairs lets the tree be refetched once, after the last one ends.

interface RefreshState {
  depth: number;
  pending: boolean;
}

const states = new WeakMap<QueryClient, RefreshState>();

function stateOf(queryClient: QueryClient): RefreshState {
  let state = states.get(queryClient);
  if (!state) {
    state = { depth: 0, pending: false };
    states.set(queryClient, state);
  }
  return state;
}

export function invalidateTree(queryClient: QueryClient): void {
  void queryClient.invalidateQueries({ queryKey: queryKeys.folders });
  void queryClient.invalidateQueries({ queryKey: queryKeys.documents });
}

/**
 * Runs `invalidateNow` at once, or, while long operations run, leaves a whole
 * tree refetch for when the last of them ends.
 */
export function invalidateDeferrable(queryClient: QueryClient, invalidateNow: () => void): void {
  const state = stateOf(queryClient);
  if (state.depth > 0) state.pending = true;
  else invalidateNow();
}

export function invalidateTreeDeferrable(queryClient: QueryClient): void {
  invalidateDeferrable(queryClient, () => invalidateTree(queryClient));
}

/** Starts a deferring operation; the answer ends it and works once. */
export function beginDeferredTreeRefresh(queryClient: QueryClient): () => void {
  const state = stateOf(queryClient);
  state.depth += 1;
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    state.depth = Math.max(0, state.depth - 1);
    if (state.depth === 0 && state.pending) {
      state.pending = false;
      invalidateTree(queryClient);
    }
  };
}
