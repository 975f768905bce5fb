import { QueryClient } from '@tanstack/react-query';

/** Wait before retry n (0-based): 1 s, 2 s, 4 s … capped at 30 s. */
export function queryRetryDelay(attempt: number): number {
  return Math.min(1000 * 2 ** attempt, 30_000);
}

export const QUERY_GC_TIME_MS = 300_000;

export function createAppQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        retry: 3,
        retryDelay: queryRetryDelay,
        staleTime: 0,
        gcTime: QUERY_GC_TIME_MS,
        refetchOnMount: true,
        refetchOnWindowFocus: true,
        refetchOnReconnect: true,
      },
      mutations: { retry: false },
    },
  });
}
