// What a pull does with one row, given the row and the service's copy. Pure,
// so that the whole decision can be read (and tested) as a table.
import type { DocumentSyncState, FolderSyncState } from '../offline/rows';

export type DocumentReconcile = 'unchanged' | 'replace-clean' | 'acknowledge-local' | 'conflict';
export type FolderReconcile = 'unchanged' | 'replace-clean' | 'acknowledge-local' | 'keep-local';

export interface LocalDocumentSide {
  sync_state: DocumentSyncState;
  base_revision: number;
}

export interface RemoteDocumentSide {
  revision: number;
}

/**
 * `sameAsService`: title, theme, content, the cover fields and the folder of
 * the row equal the service's (asked only when it matters).
 */
export function decideDocumentReconcile(
  local: LocalDocumentSide,
  remote: RemoteDocumentSide,
  sameAsService: () => boolean,
): DocumentReconcile {
  if (local.sync_state === 'conflict' || local.sync_state === 'trash') return 'unchanged';
  if (local.base_revision === remote.revision) return 'unchanged';
  if (local.sync_state === 'clean') return 'replace-clean';
  return sameAsService() ? 'acknowledge-local' : 'conflict';
}

export interface FolderShape {
  name: string;
  parentFolderId: string | null;
  organizerKind?: string | null;
}

export function sameFolder(a: FolderShape, b: FolderShape): boolean {
  return a.name === b.name && a.parentFolderId === b.parentFolderId && (a.organizerKind ?? null) === (b.organizerKind ?? null);
}

export function decideFolderReconcile(local: FolderShape & { sync_state: FolderSyncState }, remote: FolderShape): FolderReconcile {
  if (local.sync_state === 'conflict' || local.sync_state === 'delete') return 'unchanged';
  const same = sameFolder(local, remote);
  if (local.sync_state === 'clean') return same ? 'unchanged' : 'replace-clean';
  return same ? 'acknowledge-local' : 'keep-local';
}
