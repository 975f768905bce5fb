export { createAppQueryClient, queryRetryDelay, QUERY_GC_TIME_MS } from './queryClient';
export { DESKTOP_SYNC_INVALIDATED_KEYS, DOCUMENTS_REFETCH_INTERVAL_MS, queryKeys, STORAGE_USAGE_QUERY_KEY } from './keys';
export { sessionQueryOptions, useSession, useSignOut, useUser } from './session';
export type { SessionData } from './session';
export { beginDeferredTreeRefresh, invalidateDeferrable, invalidateTree, invalidateTreeDeferrable } from './deferredTreeRefresh';
export { reorderCachedDocuments } from './reorder';
export * from './library';
