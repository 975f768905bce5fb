import type { SqlDatabase } from './sql';
import type { Folder } from './types';

/** Keeps a service folder as a clean row; a row of that id already here wins. */
export async function insertRemoteFolder(db: SqlDatabase, accountId: string, folder: Folder): Promise<boolean> {
  const { rowsAffected } = await db.execute(
    `INSERT INTO offline_folders (account_id, folder_id, name, parent_folder_id, sync_state, change_seq, organizer_kind)
     VALUES ($1, $2, $3, $4, 'clean', 0, $5)
     ON CONFLICT (account_id, folder_id) DO NOTHING`,
    [accountId, folder.folderId, folder.name, folder.parentFolderId ?? null, folder.organizerKind ?? null],
  );
  return rowsAffected > 0;
}
