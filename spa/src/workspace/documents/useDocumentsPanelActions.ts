import { useQueryClient } from '@tanstack/react-query';
import { useRef, useState } from 'react';
import { checkUnsyncedTrashLoss, getDocument, type DocumentSummary, type Folder } from '../../frame/api/operations/library';
import { failureText } from '../../frame/i18n/errorText';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { queryKeys } from '../../frame/query/keys';
import {
  useCreateFolder,
  useDeferredTreeRefresh,
  useDeleteFolder,
  useDeleteTreeItems,
  useMoveDocument,
  useMoveFolder,
  useMoveTreeItems,
  useRenameFolder,
  useReorderDocuments,
  useTrashDocument,
} from '../../frame/query/library';
import { alertMessage, confirmAction } from '../../frame/ui/confirmAction';
import { normalizeTreeSelection, type RevisionedTreeItem } from '../../library/tree/documentTree';
import type { DocumentSaver } from '../documentSaver';
import { snapshotOf } from '../savedSnapshot';
import type { DocumentsPanelProps } from './DocumentsPanel';
import { deleteDocument, deleteFolder, deleteTreeSelection, type DeletionContext } from './treeDeletions';

export interface DocumentsPanelPage {
  saver: DocumentSaver;
  documents: DocumentSummary[];
  folders: Folder[];
  /** Whether a pane of the document is mounted (and so seeds the saver itself). */
  isMounted: (docId: string) => boolean;
  /** Renames are refused while close-all runs. */
  closingAll: () => boolean;
  openDocument: (docId: string) => void;
  /** Opens the template dialog for a new document in this folder (null: the root). */
  requestNewDocument: (folderId: string | null) => void;
  /** A renamed document's title, for its tab until the list catches up. */
  onTitleChange: (docId: string, title: string) => void;
  /** Drops and closes deleted documents, leaving the open one when it went. */
  onDeleted: (docIds: string[]) => void;
  /** The page's own failed document creation, shown in the panel's error line. */
  createError: unknown;
}

type PanelCallbacks = Omit<DocumentsPanelProps, 'documents' | 'folders' | 'activeDocId' | 'loading' | 'creating' | 'importing' | 'importBlocked' | 'notice' | 'onImport' | 'onCollapse'>;

/** The editor page's side of the documents panel: every change the panel asks for, and its error line. */
export function useDocumentsPanelActions(page: DocumentsPanelPage): PanelCallbacks {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const latest = useRef(page);
  latest.current = page;
  const [autoEditFolderId, setAutoEditFolderId] = useState<string | null>(null);

  const createFolder = useCreateFolder();
  const renameFolder = useRenameFolder();
  const moveFolder = useMoveFolder();
  const moveDocument = useMoveDocument();
  const reorder = useReorderDocuments();
  const moveTreeItems = useMoveTreeItems();
  const removeFolder = useDeleteFolder();
  const deleteTreeItems = useDeleteTreeItems();
  const trashDocument = useTrashDocument();
  const holdTreeRefresh = useDeferredTreeRefresh();

  const failed = [page.createError, createFolder.error, renameFolder.error, removeFolder.error, moveFolder.error, moveDocument.error, reorder.error].find((error) => error);

  const context = (): DeletionContext => ({
    texts: t.editor,
    folders: latest.current.folders,
    documents: latest.current.documents,
    confirm: (message) => confirmAction(message),
    alert: alertMessage,
    failureText: (failure) => failureText(t, failure),
    flush: async (docIds) => {
      const saver = latest.current.saver;
      const saved = await Promise.all(docIds.map((docId) => saver.flush(docId).catch(() => false)));
      return saved.every(Boolean) && docIds.every((docId) => !saver.isDirty(docId));
    },
    checkUnsyncedTrashLoss,
    onDeleted: (docIds) => latest.current.onDeleted(docIds),
  });

  /** Renames through the saver, so the title goes out with (and never over) pending edits. */
  const renameDocumentTitle = async (docId: string, title: string): Promise<boolean> => {
    const { saver, isMounted, closingAll } = latest.current;
    if (closingAll()) return false;
    if ((!isMounted(docId) || !saver.has(docId)) && !saver.isDirty(docId) && !saver.isSaving(docId)) {
      const { document } = await getDocument(docId);
      queryClient.setQueryData(queryKeys.document(docId), document);
      await saver.seed(docId, snapshotOf(document));
    }
    const before = saver.peek(docId);
    if (!before) return false;
    const wasDirty = saver.isDirty(docId);
    saver.queue(docId, { title });
    const saved = await saver.flush(docId).catch(() => false);
    if (!saved) {
      await saver.rollbackTitle(docId, title, before, wasDirty);
      if (saver.isDirty(docId)) latest.current.openDocument(docId);
      return false;
    }
    latest.current.onTitleChange(docId, title);
    return true;
  };

  return {
    error: failed ? failureText(t, failed) : null,
    autoEditFolderId,
    onAutoEditDone: () => setAutoEditFolderId(null),
    onSelect: (docId) => latest.current.openDocument(docId),
    onCreate: (folderId) => latest.current.requestNewDocument(folderId),
    onCreateFolder: (parentFolderId) =>
      createFolder.mutate({ name: '', parentFolderId }, { onSuccess: ({ folder }) => setAutoEditFolderId(folder.folderId) }),
    onRenameFolder: (folderId, name) => renameFolder.mutate({ folderId, name }),
    onRenameDoc: (docId, title) => renameDocumentTitle(docId, title).catch(() => false),
    onDelete: (docId, title) => void deleteDocument(context(), docId, title, (input) => trashDocument.mutateAsync(input)),
    onDeleteFolder: (folderId, name) => void deleteFolder(context(), folderId, name, (input) => removeFolder.mutateAsync(input)),
    onDeleteMany: async (items) => {
      const release = holdTreeRefresh();
      try {
        return await deleteTreeSelection(context(), items, (input) => deleteTreeItems.mutateAsync(input));
      } finally {
        release();
      }
    },
    onMoveDoc: (docId, folderId) => moveDocument.mutate({ docId, folderId }),
    onMoveFolder: (folderId, parentFolderId) => moveFolder.mutate({ folderId, parentFolderId }),
    onMoveMany: async (items: RevisionedTreeItem[], folderId) => {
      const release = holdTreeRefresh();
      try {
        await moveTreeItems.mutateAsync({ items: normalizeTreeSelection(items, latest.current.folders, latest.current.documents), folderId });
        return true;
      } catch (failure) {
        alertMessage(failureText(t, failure));
        return false;
      } finally {
        release();
      }
    },
    onReorderDocuments: (docId, folderId, docIds) => reorder.mutate({ docId, folderId, docIds }),
  };
}
