// The offline store: every library operation the REST client routes here in
// the shell. Bodies land in the modules beside this file.
import type {
  CreateDocumentInput,
  CreateFolderInput,
  DiscardOptions,
  Document,
  DocumentSearchResult,
  DocumentSummary,
  EditorTabs,
  Folder,
  ShareSettings,
  TrashedDocument,
  TreeItem,
  UnsyncedCounts,
  UpdateDocumentInput,
} from './types';

const pending = (): never => {
  throw new Error('offline_store_unavailable');
};

export async function desktopListDocuments(): Promise<{ documents: DocumentSummary[] }> { return pending(); }
export async function desktopSearchDocuments(_query: string, _limit = 20): Promise<{ results: DocumentSearchResult[] }> { return pending(); }
export async function desktopGetDocument(_docId: string): Promise<{ document: Document }> { return pending(); }
export async function desktopCreateDocument(_input: CreateDocumentInput, _owner?: string): Promise<{ document: Document }> { return pending(); }
export async function desktopUpdateDocument(_docId: string, _input: UpdateDocumentInput): Promise<{ document: Document }> { return pending(); }
export async function desktopTrashDocument(_docId: string, _options: DiscardOptions = {}): Promise<{ success: true }> { return pending(); }
export async function desktopUnsyncedTrashLoss(_items: TreeItem[]): Promise<UnsyncedCounts> { return pending(); }
export async function desktopPermanentlyDeleteDocument(_docId: string, _confirmation: string): Promise<{ success: true }> { return pending(); }
export async function desktopListLocalTrashedDocuments(): Promise<{ documents: TrashedDocument[] }> { return pending(); }
export async function desktopRestoreLocalTrashedDocument(_docId: string): Promise<{ document: Document }> { return pending(); }
export async function desktopMoveDocument(_docId: string, _folderId: string | null): Promise<{ ok: true }> { return pending(); }
export async function desktopReorderDocuments(_docId: string, _order: { folderId: string | null; docIds: string[] }): Promise<{ ok: true }> { return pending(); }
export async function desktopAcceptDocumentShare(_docId: string, _share: ShareSettings | null): Promise<void> { return pending(); }
export async function desktopListFolders(): Promise<{ folders: Folder[] }> { return pending(); }
export async function desktopCreateFolder(_input: CreateFolderInput, _owner?: string): Promise<{ folder: Folder; created: true }> { return pending(); }
export async function desktopRenameFolder(_folderId: string, _name: string): Promise<{ folder: Folder }> { return pending(); }
export async function desktopMoveFolder(_folderId: string, _parentFolderId: string | null): Promise<{ ok: true }> { return pending(); }
export async function desktopDeleteFolder(_folderId: string, _options: DiscardOptions = {}): Promise<{ ok: true }> { return pending(); }
export async function desktopDeleteEmptyOrganizerFolder(_folderId: string): Promise<{ deleted: boolean }> { return pending(); }
export async function desktopMoveMany(_items: TreeItem[], _targetFolderId: string | null): Promise<{ ok: true }> { return pending(); }
export async function desktopDeleteMany(_items: TreeItem[], _options: DiscardOptions = {}): Promise<{ ok: true }> { return pending(); }
export async function desktopGetEditorTabs(): Promise<EditorTabs> { return pending(); }
export async function desktopPutEditorTabs(_tabs: EditorTabs): Promise<EditorTabs> { return pending(); }

export type * from './types';
