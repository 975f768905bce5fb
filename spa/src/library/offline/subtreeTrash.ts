import { codedError } from './errors';
import { collectFolderSubtree, survivingFolder, type FolderTree } from './folderTree';
import { nowIso, hasUnsynced, syncPendingError, type StoreScope } from './storeScope';
import { countUnsynced } from './unsynced';

/**
 * Deletes folders with everything below them. Their documents go to the trash
 * and keep a folder that survives (the nearest ancestor outside the deleted
 * set), so a later restore has somewhere to land. All checks come before the
 * first write; the caller runs this inside the write queue.
 */
export async function trashFolderSubtree(
  scope: StoreScope,
  tree: FolderTree,
  roots: readonly string[],
  discardUnsynced: boolean,
): Promise<void> {
  const subtree = collectFolderSubtree(tree, roots);
  const folderIds = JSON.stringify([...subtree]);
  const conflicts = await scope.db.select(
    `SELECT 1 FROM offline_documents WHERE account_id = $1 AND sync_state = 'conflict'
       AND folder_id IN (SELECT value FROM json_each($2)) LIMIT 1`,
    [scope.accountId, folderIds],
  );
  if (conflicts.length > 0) throw codedError('folder_delete_sync_conflict');
  if (!scope.isLocal && !discardUnsynced) {
    const unsynced = await countUnsynced(scope, { docIds: [], folderIds: [...subtree] }, tree);
    if (hasUnsynced(unsynced)) throw syncPendingError(unsynced);
  }
  const survivors: Record<string, string | null> = {};
  for (const folderId of subtree) survivors[folderId] = survivingFolder(tree, folderId, subtree);

  await scope.db.execute(
    `UPDATE offline_documents SET
       folder_id = (SELECT s.value FROM json_each($2) s WHERE s.key = offline_documents.folder_id),
       sync_state = 'trash',
       folder_dirty = CASE WHEN sync_state = 'trash' THEN folder_dirty ELSE 0 END,
       order_dirty = CASE WHEN sync_state = 'trash' THEN order_dirty ELSE 0 END,
       change_seq = CASE WHEN sync_state = 'trash' THEN change_seq ELSE change_seq + 1 END,
       updated_at = CASE WHEN sync_state = 'trash' THEN updated_at ELSE $3 END,
       last_error = CASE WHEN sync_state = 'trash' THEN last_error ELSE NULL END
     WHERE account_id = $1 AND folder_id IN (SELECT key FROM json_each($2))`,
    [scope.accountId, JSON.stringify(survivors), nowIso()],
  );
  await scope.db.execute(
    `DELETE FROM offline_folders WHERE account_id = $1 AND folder_id IN (SELECT value FROM json_each($2))
       AND ($3 = 1 OR sync_state = 'create')`,
    [scope.accountId, folderIds, scope.isLocal ? 1 : 0],
  );
  await scope.db.execute(
    `UPDATE offline_folders SET sync_state = 'delete', change_seq = change_seq + 1, last_error = NULL
     WHERE account_id = $1 AND folder_id IN (SELECT value FROM json_each($2)) AND sync_state <> 'delete'`,
    [scope.accountId, folderIds],
  );
}
