// Records the offline store answers with; they mirror the service's shapes so
// callers never need to know which side answered.

export interface ShareSettings {
  token: string;
  access: string;
  requiresPassword: boolean;
  viewCount: number;
}

export interface Document {
  docId: string;
  title: string;
  content: string;
  theme: string;
  coverMode: string;
  coverRatio: string;
  coverImageSource: string;
  coverPrompt: string;
  folderId: string | null;
  revision: number;
  remoteRevision?: number;
  createdAt: string | null;
  updatedAt: string | null;
  share: ShareSettings | null;
}

export type OrganizerKind = 'smart' | 'activity';

export interface Folder {
  folderId: string;
  name: string;
  parentFolderId: string | null;
  organizerKind: OrganizerKind | null;
}

export interface DocumentSummary {
  docId: string;
  title: string;
  folderId: string | null;
  sortOrder: number;
  revision: number;
  createdAt: string | null;
  updatedAt: string | null;
  tags?: string[];
  organizedAt?: string | null;
}

export interface DocumentSearchResult {
  docId: string;
  title: string;
  folderId: string | null;
  snippet: string;
  titleMatched: boolean;
  contentMatched: boolean;
  revision: number;
  updatedAt: string | null;
}

export interface TrashedDocument {
  docId: string;
  title: string;
  revision: number;
  trashedAt: string;
  deletesAt: string;
}

export interface TreeItem {
  kind: 'doc' | 'folder';
  id: string;
}

export interface UnsyncedCounts {
  modified: number;
  created: number;
}

export interface EditorTabs {
  tabs: string[];
  activeDocId: string | null;
}

export interface CreateDocumentInput {
  title?: string;
  theme?: string;
  content?: string;
  folderId?: string | null;
}

export interface UpdateDocumentInput {
  title: string;
  content: string;
  expectedRevision: number;
  theme?: string;
  coverMode?: string;
  coverRatio?: string;
  coverImageSource?: string;
  coverPrompt?: string;
}

export interface CreateFolderInput {
  name: string;
  parentFolderId?: string | null;
  organizerKind?: OrganizerKind | null;
}

export interface DiscardOptions {
  discardUnsynced?: boolean;
}
