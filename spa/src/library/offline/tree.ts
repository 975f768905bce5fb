// Operations on several tree items at once.
import { syncDesktopNow } from '../sync/engine';
import { isDesktopLocalModeSelected } from '../localMode/localMode';
import { codedError } from './errors';
import { folderLevel, isWithinSubtree, levelsBelow, MAX_FOLDER_DEPTH } from './folderTree';
import { offlineWriteQueue } from './queue';
import { armSync, FOLDER_WRITE_RULE_SQL, hasUnsynced, nextPositionSql, nowIso, storeScope, syncPendingError } from './storeScope';
import { trashFolderSubtree } from './subtreeTrash';
import { countUnsynced, loadFolderTree } from './unsynced';
import type { DiscardOptions, TreeItem, UnsyncedCounts } from './types';

function splitItems(items: readonly TreeItem[]): { docIds: string[]; folderIds: string[] } {
  const docIds = new Set<string>();
  const folderIds = new Set<string>();
  for (const item of items) (item.kind === 'folder' ? folderIds : docIds).add(item.id);
  return { docIds: [...docIds], folderIds: [...folderIds] };
}

export async function desktopUnsyncedTrashLoss(items: TreeItem[]): Promise<UnsyncedCounts> {
  if (isDesktopLocalModeSelected()) return { modified: 0, created: 0 };
  const scope = await storeScope();
  const split = splitItems(items);
  const counts = await countUnsynced(scope, split);
  if (!hasUnsynced(counts)) return counts;
  // A push may clear the warning; if it cannot, the first count still stands.
  await syncDesktopNow({ force: true, silent: true }).catch(() => undefined);
  return countUnsynced(scope, split);
}

async function liveDocumentIds(
  scope: Awaited<ReturnType<typeof storeScope>>,
  docIds: readonly string[],
): Promise<Map<string, string | null>> {
  const rows = await scope.db.select<{ doc_id: string; folder_id: string | null }>(
    `SELECT doc_id, folder_id FROM offline_documents WHERE account_id = $1 AND sync_state <> 'trash'
       AND doc_id IN (SELECT value FROM json_each($2))`,
    [scope.accountId, JSON.stringify(docIds)],
  );
  return new Map(rows.map((row) => [row.doc_id, row.folder_id]));
}

export async function desktopMoveMany(items: TreeItem[], targetFolderId: string | null): Promise<{ ok: true }> {
  const scope = await storeScope();
  const target = targetFolderId ?? null;
  const { docIds, folderIds } = splitItems(items);
  const moved = await offlineWriteQueue(async () => {
    const tree = await loadFolderTree(scope);
    if (target !== null && !tree.has(target)) throw codedError('not_found');
    const targetLevel = target === null ? 0 : folderLevel(tree, target);
    const foldersToMove: string[] = [];
    for (const folderId of folderIds) {
      if (!tree.has(folderId)) throw codedError('not_found');
      if (target !== null && isWithinSubtree(tree, folderId, target)) throw codedError('invalid_move');
      if (tree.parentOf(folderId) === target) continue;
      if (targetLevel + 1 + levelsBelow(tree, folderId) > MAX_FOLDER_DEPTH) throw codedError('too_deep');
      foldersToMove.push(folderId);
    }
    const live = await liveDocumentIds(scope, docIds);
    const documentsToMove: string[] = [];
    for (const docId of docIds) {
      if (!live.has(docId)) throw codedError('not_found');
      if (live.get(docId) !== target) documentsToMove.push(docId);
    }

    if (foldersToMove.length > 0) {
      await scope.db.execute(
        `UPDATE offline_folders SET parent_folder_id = $3, ${FOLDER_WRITE_RULE_SQL}
         WHERE account_id = $1 AND sync_state <> 'delete' AND folder_id IN (SELECT value FROM json_each($4))`,
        [scope.accountId, scope.isLocal ? 1 : 0, target, JSON.stringify(foldersToMove)],
      );
    }
    if (documentsToMove.length > 0) {
      // The moved documents line up after the target's documents, in the order given.
      const [{ next }] = await scope.db.select<{ next: number }>(
        `SELECT ${nextPositionSql('$1', '$2', "''")} AS next`,
        [scope.accountId, target],
      );
      await scope.db.execute(
        `UPDATE offline_documents SET folder_id = $3,
           sort_order = $5 + (SELECT CAST(o.key AS INTEGER) FROM json_each($4) o WHERE o.value = offline_documents.doc_id),
           folder_dirty = $2, order_dirty = $2, change_seq = change_seq + 1, last_error = NULL
         WHERE account_id = $1 AND sync_state <> 'trash' AND doc_id IN (SELECT value FROM json_each($4))`,
        [scope.accountId, scope.isLocal ? 0 : 1, target, JSON.stringify(documentsToMove), next],
      );
    }
    return foldersToMove.length + documentsToMove.length > 0;
  });
  if (moved) armSync(scope);
  return { ok: true };
}

export async function desktopDeleteMany(items: TreeItem[], options: DiscardOptions = {}): Promise<{ ok: true }> {
  const scope = await storeScope();
  const { docIds, folderIds } = splitItems(items);
  await offlineWriteQueue(async () => {
    const tree = await loadFolderTree(scope);
    const live = await liveDocumentIds(scope, docIds);
    if (docIds.some((id) => !live.has(id)) || folderIds.some((id) => !tree.has(id))) throw codedError('not_found');
    if (!scope.isLocal && !options.discardUnsynced) {
      const unsynced = await countUnsynced(scope, { docIds, folderIds }, tree);
      if (hasUnsynced(unsynced)) throw syncPendingError(unsynced);
    }
    if (folderIds.length > 0) await trashFolderSubtree(scope, tree, folderIds, true);
    if (docIds.length > 0) {
      await scope.db.execute(
        `UPDATE offline_documents SET sync_state = 'trash', change_seq = change_seq + 1, updated_at = $3, last_error = NULL
         WHERE account_id = $1 AND sync_state <> 'trash' AND doc_id IN (SELECT value FROM json_each($2))`,
        [scope.accountId, JSON.stringify(docIds), nowIso()],
      );
    }
  });
  if (items.length > 0) armSync(scope);
  return { ok: true };
}
