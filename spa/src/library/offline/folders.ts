// Folder operations of the offline store.
import { ensureStartupSync } from '../sync/engine';
import { codedError } from './errors';
import { folderLevel, levelsBelow, MAX_FOLDER_DEPTH } from './folderTree';
import { offlineWriteQueue } from './queue';
import { folderFromRow, openFolderRow, sealForAccount, type FolderRow } from './rows';
import { armSync, FOLDER_WRITE_RULE_SQL, storeScope } from './storeScope';
import { trashFolderSubtree } from './subtreeTrash';
import { loadFolderTree } from './unsynced';
import type { CreateFolderInput, DiscardOptions, Folder } from './types';

export async function desktopListFolders(): Promise<{ folders: Folder[] }> {
  const scope = await storeScope();
  if (!scope.isLocal) await ensureStartupSync(scope.accountId);
  const rows = await scope.db.select<FolderRow>(
    `SELECT * FROM offline_folders WHERE account_id = $1 AND sync_state <> 'delete' ORDER BY name, folder_id`,
    [scope.accountId],
  );
  const folders: Folder[] = [];
  for (const row of rows) folders.push(folderFromRow(await openFolderRow(scope.accountId, row, scope.key)));
  // Sealed names sort as ciphertext in SQL; the local library sorts them here.
  if (scope.isLocal) {
    folders.sort((a, b) => a.name.localeCompare(b.name) || (a.folderId < b.folderId ? -1 : a.folderId > b.folderId ? 1 : 0));
  }
  return { folders };
}

export async function desktopCreateFolder(
  input: CreateFolderInput,
  owner?: string,
): Promise<{ folder: Folder; created: true }> {
  const scope = await storeScope(owner);
  const folder: Folder = {
    folderId: crypto.randomUUID(),
    name: String(input.name ?? '').trim(),
    parentFolderId: input.parentFolderId ?? null,
    organizerKind: input.organizerKind ?? null,
  };
  const sealedName = await sealForAccount(scope.accountId, folder.name, scope.key);
  await offlineWriteQueue(async () => {
    // The service refuses a ninth level at push time; refusing it here keeps
    // such a folder from stalling the synchronisation.
    if (folder.parentFolderId !== null) {
      const tree = await loadFolderTree(scope);
      if (!tree.has(folder.parentFolderId)) throw codedError('not_found');
      if (folderLevel(tree, folder.parentFolderId) + 1 > MAX_FOLDER_DEPTH) throw codedError('too_deep');
    }
    await scope.db.execute(
      `INSERT INTO offline_folders (account_id, folder_id, name, parent_folder_id, sync_state, change_seq,
         remote_snapshot, last_error, organizer_kind)
       VALUES ($1, $2, $3, $4, $5, 1, NULL, NULL, $6)`,
      [
        scope.accountId,
        folder.folderId,
        sealedName,
        folder.parentFolderId,
        scope.isLocal ? 'clean' : 'create',
        folder.organizerKind,
      ],
    );
  });
  armSync(scope);
  return { folder, created: true };
}

export async function desktopRenameFolder(folderId: string, name: string): Promise<{ folder: Folder }> {
  const scope = await storeScope();
  const sealedName = await sealForAccount(scope.accountId, String(name ?? '').trim(), scope.key);
  const { rowsAffected } = await offlineWriteQueue(() =>
    scope.db.execute(
      `UPDATE offline_folders SET name = $4, ${FOLDER_WRITE_RULE_SQL}
       WHERE account_id = $1 AND folder_id = $3 AND sync_state <> 'delete'`,
      [scope.accountId, scope.isLocal ? 1 : 0, folderId, sealedName],
    ),
  );
  if (rowsAffected > 0) armSync(scope);
  const rows = await scope.db.select<FolderRow>(
    `SELECT * FROM offline_folders WHERE account_id = $1 AND folder_id = $2 AND sync_state <> 'delete'`,
    [scope.accountId, folderId],
  );
  if (!rows[0]) throw new Error('Folder not found');
  return { folder: folderFromRow(await openFolderRow(scope.accountId, rows[0], scope.key)) };
}

export async function desktopMoveFolder(folderId: string, parentFolderId: string | null): Promise<{ ok: true }> {
  const scope = await storeScope();
  const target = parentFolderId ?? null;
  await offlineWriteQueue(async () => {
    const tree = await loadFolderTree(scope);
    if (!tree.has(folderId) || (target !== null && !tree.has(target))) throw codedError('not_found');
    if (target === folderId) throw codedError('invalid_move');
    if (target !== null) {
      const seen = new Set<string>();
      for (let current: string | null = target; current !== null; ) {
        if (current === folderId || seen.has(current)) throw codedError('invalid_move');
        if (!tree.has(current)) throw codedError('not_found');
        seen.add(current);
        current = tree.parentOf(current) ?? null;
      }
    }
    const newLevel = target === null ? 1 : folderLevel(tree, target) + 1;
    if (newLevel + levelsBelow(tree, folderId) > MAX_FOLDER_DEPTH) throw codedError('too_deep');
    await scope.db.execute(
      `UPDATE offline_folders SET parent_folder_id = $4, ${FOLDER_WRITE_RULE_SQL}
       WHERE account_id = $1 AND folder_id = $3 AND sync_state <> 'delete'`,
      [scope.accountId, scope.isLocal ? 1 : 0, folderId, target],
    );
  });
  armSync(scope);
  return { ok: true };
}

export async function desktopDeleteFolder(folderId: string, options: DiscardOptions = {}): Promise<{ ok: true }> {
  const scope = await storeScope();
  const deleted = await offlineWriteQueue(async () => {
    const tree = await loadFolderTree(scope);
    if (!tree.has(folderId)) return false;
    await trashFolderSubtree(scope, tree, [folderId], Boolean(options.discardUnsynced));
    return true;
  });
  if (deleted) armSync(scope);
  return { ok: true };
}

export async function desktopDeleteEmptyOrganizerFolder(folderId: string): Promise<{ deleted: boolean }> {
  const scope = await storeScope();
  // The emptiness conditions sit in the statement itself, so a document or
  // folder arriving meanwhile (a pull, say) keeps the folder alive.
  const emptyOrganizerFolder = `account_id = $1 AND folder_id = $2 AND sync_state <> 'delete'
    AND organizer_kind IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM offline_folders c
      WHERE c.account_id = $1 AND c.parent_folder_id = $2 AND c.sync_state <> 'delete')
    AND NOT EXISTS (SELECT 1 FROM offline_documents d WHERE d.account_id = $1 AND d.folder_id = $2)`;
  const values = [scope.accountId, folderId];
  const { rowsAffected } = await offlineWriteQueue(async () => {
    if (scope.isLocal) return scope.db.execute(`DELETE FROM offline_folders WHERE ${emptyOrganizerFolder}`, values);
    const dropped = await scope.db.execute(
      `DELETE FROM offline_folders WHERE sync_state = 'create' AND ${emptyOrganizerFolder}`,
      values,
    );
    if (dropped.rowsAffected > 0) return dropped;
    // The marker makes the push use the service's empty-folder deletion.
    return scope.db.execute(
      `UPDATE offline_folders SET sync_state = 'delete', last_error = 'organizer_empty_delete', change_seq = change_seq + 1
       WHERE ${emptyOrganizerFolder}`,
      values,
    );
  });
  const deleted = rowsAffected > 0;
  if (deleted) armSync(scope);
  return { deleted };
}
