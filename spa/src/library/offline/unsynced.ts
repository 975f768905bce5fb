import { buildFolderTree, collectFolderSubtree, type FolderLink, type FolderTree } from './folderTree';
import { openDocumentRow, type DocumentRow } from './rows';
import type { StoreScope } from './storeScope';
import type { UnsyncedCounts } from './types';

export async function loadFolderTree(scope: StoreScope): Promise<FolderTree> {
  const folders = await scope.db.select<FolderLink>(
    `SELECT folder_id, parent_folder_id FROM offline_folders WHERE account_id = $1 AND sync_state <> 'delete'`,
    [scope.accountId],
  );
  return buildFolderTree(folders);
}

type UnsyncedProbe = Pick<DocumentRow, 'title' | 'content' | 'sync_state' | 'base_revision'>;

/** Content that only this device holds; blank documents never count, there is nothing to lose. */
export function unsyncedKind(row: UnsyncedProbe): keyof UnsyncedCounts | null {
  if (row.sync_state === 'trash' || row.sync_state === 'conflict') return null;
  if (row.sync_state === 'clean' && row.base_revision > 0) return null;
  if (row.title.trim() === '' && row.content.trim() === '') return null;
  return row.base_revision > 0 ? 'modified' : 'created';
}

/** Unsynced documents among the given ones and inside the given folders' subtrees. */
export async function countUnsynced(
  scope: StoreScope,
  items: { docIds: readonly string[]; folderIds: readonly string[] },
  tree?: FolderTree,
): Promise<UnsyncedCounts> {
  const counts: UnsyncedCounts = { modified: 0, created: 0 };
  const folders =
    items.folderIds.length > 0 ? [...collectFolderSubtree(tree ?? (await loadFolderTree(scope)), items.folderIds)] : [];
  if (items.docIds.length === 0 && folders.length === 0) return counts;
  const rows = await scope.db.select<UnsyncedProbe>(
    `SELECT title, content, sync_state, base_revision FROM offline_documents
     WHERE account_id = $1 AND sync_state NOT IN ('trash', 'conflict')
       AND (doc_id IN (SELECT value FROM json_each($2)) OR folder_id IN (SELECT value FROM json_each($3)))`,
    [scope.accountId, JSON.stringify(items.docIds), JSON.stringify(folders)],
  );
  for (const row of rows) {
    const kind = unsyncedKind(await openDocumentRow(scope.accountId, row, scope.key));
    if (kind) counts[kind] += 1;
  }
  return counts;
}
