import type {
  CreateDocumentInput,
  CreateFolderInput,
  Document,
  DocumentSearchResult,
  DocumentSummary,
  EditorTabs,
  Folder,
  TrashedDocument,
  TreeItem,
  UnsyncedCounts,
  UpdateDocumentInput,
} from '../../../library/offline/types';
import { isDesktopApp } from '../../desktop/bridge';
import { apiJson, jsonRequest } from '../apiJson';
import { isLocalModeSelected, loadDesktopStore } from '../desktopStore';
import { importOwnerHeaders, rethrowImportAccountChanged } from '../importOwner';
import { segment, withQuery } from '../paths';

// Documents, folders, tree, trash and editor tabs: the service in a browser,
// the offline store in the shell.

export type {
  CreateDocumentInput,
  CreateFolderInput,
  Document,
  DocumentSearchResult,
  DocumentSummary,
  EditorTabs,
  Folder,
  TrashedDocument,
  TreeItem,
  UnsyncedCounts,
  UpdateDocumentInput,
};

export interface UpdateDocumentRequest extends UpdateDocumentInput {
  forceVersion?: boolean;
}

export type TrashDocumentInput = string | { docId: string; discardUnsynced?: boolean };

const documentPath = (docId: string) => `/api/documents/${segment(docId)}`;
const folderPath = (folderId: string) => `/api/folders/${segment(folderId)}`;

export async function listDocuments(): Promise<{ documents: DocumentSummary[] }> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopListDocuments();
  return apiJson('/api/documents');
}

export interface GetDocumentOptions {
  /**
   * In the shell, whether opening the document starts caching its hosted
   * images for offline use (default true). A caller that fetches the images
   * itself turns it off, so they are not downloaded twice.
   */
  cacheImages?: boolean;
}

export async function getDocument(docId: string, options: GetDocumentOptions = {}): Promise<{ document: Document }> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopGetDocument(docId, options);
  return apiJson(documentPath(docId));
}

/** Always the service's copy, also in the shell (conflict handling compares with it). */
export function getRemoteDocument(docId: string): Promise<{ document: Document }> {
  return apiJson(documentPath(docId));
}

export async function createDocument(input: CreateDocumentInput, owner?: string): Promise<{ document: Document }> {
  if (isDesktopApp()) {
    return (await loadDesktopStore()).desktopCreateDocument(input, owner).catch(rethrowImportAccountChanged);
  }
  return apiJson('/api/documents', jsonRequest('POST', input, importOwnerHeaders(owner)));
}

export async function updateDocument(docId: string, input: UpdateDocumentRequest): Promise<{ document: Document }> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopUpdateDocument(docId, input);
  return apiJson(documentPath(docId), jsonRequest('PUT', input));
}

export async function trashDocument(input: TrashDocumentInput): Promise<{ success: true }> {
  const { docId, discardUnsynced } = typeof input === 'string' ? { docId: input, discardUnsynced: undefined } : input;
  if (isDesktopApp()) return (await loadDesktopStore()).desktopTrashDocument(docId, { discardUnsynced });
  return apiJson(documentPath(docId), { method: 'DELETE' });
}

export async function listTrashedDocuments(): Promise<{ documents: TrashedDocument[] }> {
  if (isDesktopApp() && (await isLocalModeSelected())) return (await loadDesktopStore()).desktopListLocalTrashedDocuments();
  return apiJson('/api/documents/trash');
}

export async function restoreTrashedDocument(docId: string): Promise<{ document: Document }> {
  if (isDesktopApp() && (await isLocalModeSelected())) return (await loadDesktopStore()).desktopRestoreLocalTrashedDocument(docId);
  return apiJson(`${documentPath(docId)}/restore`, { method: 'POST' });
}

export async function permanentlyDeleteDocument(docId: string, confirmation: string): Promise<{ success: true }> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopPermanentlyDeleteDocument(docId, confirmation);
  return apiJson(`${documentPath(docId)}/permanent`, jsonRequest('DELETE', { confirmation }));
}

/** How many unsynced edits trashing these items would lose; nothing can be lost in a browser. */
export async function checkUnsyncedTrashLoss(items: TreeItem[]): Promise<UnsyncedCounts> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopUnsyncedTrashLoss(items);
  return { modified: 0, created: 0 };
}

export async function searchDocuments(query: string, limit = 20): Promise<{ results: DocumentSearchResult[] }> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopSearchDocuments(query, limit);
  return apiJson(withQuery('/api/documents/search', { q: query, limit }));
}

export async function listFolders(): Promise<{ folders: Folder[] }> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopListFolders();
  return apiJson('/api/folders');
}

export async function createFolder(input: CreateFolderInput, owner?: string): Promise<{ folder: Folder; created?: boolean }> {
  if (isDesktopApp()) {
    return (await loadDesktopStore()).desktopCreateFolder(input, owner).catch(rethrowImportAccountChanged);
  }
  return apiJson('/api/folders', jsonRequest('POST', input, importOwnerHeaders(owner)));
}

export async function renameFolder(input: { folderId: string; name: string }): Promise<unknown> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopRenameFolder(input.folderId, input.name);
  return apiJson(folderPath(input.folderId), jsonRequest('PUT', { name: input.name }));
}

export async function deleteFolder(input: { folderId: string; discardUnsynced?: boolean }): Promise<unknown> {
  if (isDesktopApp()) {
    return (await loadDesktopStore()).desktopDeleteFolder(input.folderId, { discardUnsynced: input.discardUnsynced });
  }
  return apiJson(withQuery(folderPath(input.folderId), { cascade: 1 }), { method: 'DELETE' });
}

export async function deleteEmptyOrganizerFolder(folderId: string): Promise<{ deleted: boolean }> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopDeleteEmptyOrganizerFolder(folderId);
  return apiJson(`${folderPath(folderId)}/empty`, { method: 'DELETE' });
}

export async function moveFolder(input: { folderId: string; parentFolderId: string | null }): Promise<unknown> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopMoveFolder(input.folderId, input.parentFolderId);
  return apiJson(`${folderPath(input.folderId)}/parent`, jsonRequest('PUT', { parentFolderId: input.parentFolderId }));
}

export async function moveDocument(input: { docId: string; folderId: string | null }): Promise<unknown> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopMoveDocument(input.docId, input.folderId);
  return apiJson(`${documentPath(input.docId)}/folder`, jsonRequest('PUT', { folderId: input.folderId }));
}

export async function reorderDocuments(docId: string, order: { folderId: string | null; docIds: string[] }): Promise<unknown> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopReorderDocuments(docId, order);
  return apiJson(`${documentPath(docId)}/order`, jsonRequest('PUT', order));
}

export async function moveTreeItems(input: { items: TreeItem[]; folderId: string | null }): Promise<unknown> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopMoveMany(input.items, input.folderId);
  return apiJson('/api/tree/move', jsonRequest('POST', input));
}

export async function deleteTreeItems(input: { items: TreeItem[]; discardUnsynced?: boolean }): Promise<unknown> {
  if (isDesktopApp()) {
    return (await loadDesktopStore()).desktopDeleteMany(input.items, { discardUnsynced: input.discardUnsynced });
  }
  return apiJson('/api/tree/delete', jsonRequest('POST', { items: input.items, cascade: true }));
}

export async function getEditorTabs(): Promise<EditorTabs> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopGetEditorTabs();
  return apiJson('/api/editor/tabs');
}

export async function putEditorTabs(tabs: EditorTabs): Promise<EditorTabs> {
  if (isDesktopApp()) return (await loadDesktopStore()).desktopPutEditorTabs(tabs);
  return apiJson('/api/editor/tabs', jsonRequest('PUT', tabs));
}
