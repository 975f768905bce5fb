// Query keys shared across areas; a key is a list whose first element names it.
export const queryKeys = {
  session: ['session'] as const,
  documents: ['documents'] as const,
  document: (docId: string) => ['document', docId] as const,
  documentsTrash: ['documents-trash'] as const,
  folders: ['folders'] as const,
  editorTabs: ['editor-tabs'] as const,
  storageUsage: ['storage-usage'] as const,
  documentSearch: ['document-search'] as const,
  announcements: ['announcements'] as const,
  share: ['share'] as const,
};

export const STORAGE_USAGE_QUERY_KEY = queryKeys.storageUsage;
export const DOCUMENTS_REFETCH_INTERVAL_MS = 30_000;

/** The keys a finished desktop synchronisation makes stale. */
export const DESKTOP_SYNC_INVALIDATED_KEYS = [['documents'], ['document'], ['folders'], ['document-search']] as const;
