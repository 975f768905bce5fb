import { queryOptions, useMutation, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import {
  createDocument,
  createFolder,
  deleteFolder,
  deleteTreeItems,
  getDocument,
  getEditorTabs,
  listDocuments,
  listFolders,
  listTrashedDocuments,
  moveDocument,
  moveFolder,
  moveTreeItems,
  permanentlyDeleteDocument,
  putEditorTabs,
  renameFolder,
  reorderDocuments,
  restoreTrashedDocument,
  searchDocuments,
  trashDocument,
  updateDocument,
  type CreateDocumentInput,
  type CreateFolderInput,
  type Document,
  type DocumentSummary,
  type EditorTabs,
  type TrashDocumentInput,
  type TreeItem,
  type UpdateDocumentRequest,
} from '../api/operations/library';
import { getStorageUsage } from '../api/operations/engagement';
import { createShare, revokeShare, type ShareSettings } from '../api/operations/share';
import { withCreatedDocument } from './createdDocument';
import { prepareParsedBody } from './parsedBodies';
import { beginDeferredTreeRefresh, invalidateDeferrable, invalidateTreeDeferrable } from './deferredTreeRefresh';
import { DOCUMENTS_REFETCH_INTERVAL_MS, queryKeys } from './keys';
import { reorderCachedDocuments } from './reorder';

export function useDocuments(enabled = true) {
  return useQuery({
    queryKey: queryKeys.documents,
    queryFn: async () => (await listDocuments()).documents,
    retry: false,
    enabled,
    refetchInterval: DOCUMENTS_REFETCH_INTERVAL_MS,
    refetchIntervalInBackground: false,
    refetchOnWindowFocus: true,
  });
}

/** The user-timing mark of the latest document read; start-up measurements read it. */
const DOCUMENT_READ_MARK = 'vantrel:document-read';

function markDocumentRead(): void {
  // Only the latest is kept, so a long session does not collect one per read.
  performance.clearMarks(DOCUMENT_READ_MARK);
  performance.mark(DOCUMENT_READ_MARK);
}

/**
 * A document with the editor's kept reading of its body, when there is one for it. Only a
 * first read prepares one: a read that refreshes a document already in the cache (after a
 * sync) finds its editor built, and the reading would be held for nobody.
 */
async function readDocument(docId: string, withKeptReading = true): Promise<Document> {
  const reading = getDocument(docId);
  const kept = withKeptReading ? prepareParsedBody(docId, reading) : undefined;
  const { document } = await reading;
  markDocumentRead();
  await kept;
  return document;
}

/** One document as the editor reads it: once, kept until it is set or removed. */
export function documentQuery(docId: string) {
  return queryOptions({
    queryKey: queryKeys.document(docId),
    queryFn: ({ client, queryKey }) => readDocument(docId, client.getQueryData(queryKey) === undefined),
    retry: false,
    staleTime: Infinity,
    refetchOnWindowFocus: false,
  });
}

export function useDocument(docId: string | undefined) {
  return useQuery({ ...documentQuery(docId ?? ''), enabled: Boolean(docId) });
}

export function useTrashedDocuments(enabled = true) {
  return useQuery({
    queryKey: queryKeys.documentsTrash,
    queryFn: async () => (await listTrashedDocuments()).documents,
    retry: false,
    enabled,
  });
}

export function useFolders(enabled = true) {
  return useQuery({ queryKey: queryKeys.folders, queryFn: listFolders, select: (answer) => answer.folders, enabled });
}

/** The first read of the tab set is tried again after 1, 2 and 4 seconds; it is never stale after that. */
const editorTabsQuery = queryOptions({
  queryKey: queryKeys.editorTabs,
  queryFn: getEditorTabs,
  staleTime: Infinity,
  retry: 3,
  retryDelay: (failures) => 1000 * 2 ** failures,
});

export function useEditorTabs(enabled = true) {
  return useQuery({ ...editorTabsQuery, enabled });
}

/** The tab set and its active tab's document, being read from the library before the cache holds them. */
export interface ActiveEditorTabRead {
  tabs: Promise<EditorTabs>;
  /** The document read with the tab set when it was the active one, or a fresh read. */
  document(docId: string): Promise<Document>;
}

/**
 * Starts reading the tab set and, as soon as it is known, its active tab's document, without
 * the cache: reads started before the session that owns them is cached are not dropped with
 * the queries of the session before. Failures wait for whoever takes the reads.
 */
export function readActiveEditorTab(): ActiveEditorTabRead {
  const tabs = getEditorTabs();
  const active = tabs.then(({ activeDocId }) => (activeDocId ? { docId: activeDocId, document: readDocument(activeDocId) } : null));
  active.then((started) => started?.document.catch(() => undefined), () => undefined);
  return {
    tabs,
    async document(docId) {
      const started = await active.catch(() => null);
      return started?.docId === docId ? started.document : readDocument(docId);
    },
  };
}

/** A query function whose first call takes an answer already on its way and later ones read afresh. */
function takingFirst<T>(ahead: Promise<T>, read: () => Promise<T>): () => Promise<T> {
  let first: Promise<T> | null = ahead;
  return () => {
    const answer = first ?? read();
    first = null;
    return answer;
  };
}

/**
 * Puts the tab set and the document of its active tab, as `read` answers them, into the cache,
 * as the editor page will read them on opening, so that a library just opened has them ready
 * before the editor is. Failures are left to the editor page, which reads again and reports them.
 */
export async function prefetchActiveEditorTab(queryClient: QueryClient, read: ActiveEditorTabRead): Promise<void> {
  try {
    const { activeDocId } = await queryClient.fetchQuery({ ...editorTabsQuery, queryFn: takingFirst(read.tabs, getEditorTabs) });
    if (activeDocId) await queryClient.prefetchQuery({ ...documentQuery(activeDocId), queryFn: () => read.document(activeDocId) });
  } catch {
    // The editor page's own read reports it.
  }
}

export function useStorageUsage(enabled = true) {
  return useQuery({ queryKey: queryKeys.storageUsage, queryFn: getStorageUsage, staleTime: 30_000, enabled });
}

export function useInvalidateDocuments(): () => void {
  const queryClient = useQueryClient();
  return useCallback(() => void queryClient.invalidateQueries({ queryKey: queryKeys.documents }), [queryClient]);
}

/** `begin()` starts a long operation whose tree invalidations wait for its `end()`. */
export function useDeferredTreeRefresh(): () => () => void {
  const queryClient = useQueryClient();
  return useCallback(() => beginDeferredTreeRefresh(queryClient), [queryClient]);
}

export function useCreateDocument() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (input: CreateDocumentInput) => createDocument(input),
    onSuccess: ({ document }) => {
      queryClient.setQueryData(queryKeys.document(document.docId), document);
      queryClient.setQueryData<DocumentSummary[]>(queryKeys.documents, (cached) => withCreatedDocument(cached, document));
      void queryClient.invalidateQueries({ queryKey: queryKeys.documents });
      void queryClient.invalidateQueries({ queryKey: queryKeys.folders });
    },
  });
}

export function useTrashDocument() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (input: TrashDocumentInput) => trashDocument(input),
    onSuccess: (_answer, input) => {
      const docId = typeof input === 'string' ? input : input.docId;
      queryClient.removeQueries({ queryKey: queryKeys.document(docId), exact: true });
      invalidateDeferrable(queryClient, () => void queryClient.invalidateQueries({ queryKey: queryKeys.documents }));
    },
  });
}

export function useRestoreTrashedDocument() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (docId: string) => restoreTrashedDocument(docId),
    onSuccess: ({ document }) => {
      queryClient.setQueryData(queryKeys.document(document.docId), document);
      void queryClient.invalidateQueries({ queryKey: queryKeys.documents });
      void queryClient.invalidateQueries({ queryKey: queryKeys.documentsTrash });
    },
  });
}

export function usePermanentlyDeleteDocument() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ docId, confirmation }: { docId: string; confirmation: string }) => permanentlyDeleteDocument(docId, confirmation),
    onSuccess: () => {
      void queryClient.invalidateQueries({ queryKey: queryKeys.documentsTrash });
      void queryClient.invalidateQueries({ queryKey: queryKeys.storageUsage });
    },
  });
}

export function useUpdateDocument() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ docId, input }: { docId: string; input: UpdateDocumentRequest }) => updateDocument(docId, input),
    onSuccess: ({ document }) => queryClient.setQueryData(queryKeys.document(document.docId), document),
  });
}

/** A tree mutation whose success makes the tree (and optionally the trash) stale. */
function useTreeMutation<Input, Output>(mutationFn: (input: Input) => Promise<Output>, alsoTrash = false) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn,
    onSuccess: () => {
      invalidateTreeDeferrable(queryClient);
      if (alsoTrash) void queryClient.invalidateQueries({ queryKey: queryKeys.documentsTrash });
    },
  });
}

export const useCreateFolder = () => useTreeMutation((input: CreateFolderInput) => createFolder(input));
export const useRenameFolder = () => useTreeMutation(renameFolder);
export const useMoveFolder = () => useTreeMutation(moveFolder);
export const useMoveDocument = () => useTreeMutation(moveDocument);
export const useMoveTreeItems = () => useTreeMutation((input: { items: TreeItem[]; folderId: string | null }) => moveTreeItems(input));
export const useDeleteFolder = () => useTreeMutation(deleteFolder, true);
export const useDeleteTreeItems = () => useTreeMutation((input: { items: TreeItem[]; discardUnsynced?: boolean }) => deleteTreeItems(input), true);

export interface ReorderInput {
  docId: string;
  folderId: string | null;
  docIds: string[];
}

export function useReorderDocuments() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ docId, folderId, docIds }: ReorderInput) => reorderDocuments(docId, { folderId, docIds }),
    onMutate: async ({ folderId, docIds }: ReorderInput) => {
      await queryClient.cancelQueries({ queryKey: queryKeys.documents });
      const previous = queryClient.getQueryData<DocumentSummary[]>(queryKeys.documents);
      if (previous) queryClient.setQueryData(queryKeys.documents, reorderCachedDocuments(previous, folderId, docIds));
      return { previous };
    },
    onError: (_error, _input, context) => {
      if (context?.previous) queryClient.setQueryData(queryKeys.documents, context.previous);
    },
    onSettled: () => void queryClient.invalidateQueries({ queryKey: queryKeys.documents }),
  });
}

export function useSaveEditorTabs() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (tabs: EditorTabs) => putEditorTabs(tabs),
    onSuccess: (answer) => queryClient.setQueryData(queryKeys.editorTabs, answer),
  });
}

function setCachedShare(queryClient: ReturnType<typeof useQueryClient>, docId: string, share: ShareSettings | null) {
  queryClient.setQueryData<Document>(queryKeys.document(docId), (document) => (document ? { ...document, share } : document));
}

export function useCreateShare() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ docId, access, password }: { docId: string; access: string; password?: string }) =>
      createShare(docId, password === undefined ? { access } : { access, password }),
    onSuccess: ({ share }, { docId }) => setCachedShare(queryClient, docId, share),
  });
}

export function useRevokeShare() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (docId: string) => revokeShare(docId),
    onSuccess: (_answer, docId) => setCachedShare(queryClient, docId, null),
  });
}

/** A search answer is fresh for 15 s: the same term typed again within that time is not asked again. */
export const DOCUMENT_SEARCH_FRESH_MS = 15_000;

/** Full-text search for a settled, non-empty term; a failure is shown, not retried. */
export function useDocumentSearch(term: string, enabled: boolean) {
  return useQuery({
    queryKey: [...queryKeys.documentSearch, term],
    queryFn: async () => (await searchDocuments(term)).results,
    enabled: enabled && term !== '',
    retry: false,
    staleTime: DOCUMENT_SEARCH_FRESH_MS,
  });
}
