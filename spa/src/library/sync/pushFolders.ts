// Sends the account's folder changes: creates (parents first), renames and
// moves, deletions. Every write back is guarded by the change sequence read
// before the request, so a user change made meanwhile stays pending.
import { offlineWriteQueue } from '../offline/queue';
import { insertRemoteFolder } from '../offline/remoteFolders';
import type { FolderRow } from '../offline/rows';
import type { Folder } from '../offline/types';
import { requestJson } from './requestJson';
import { isRemoteStatus, RemoteRequestError, remoteFailureCode } from './remoteRequestError';
import type { SyncContext } from './syncContext';

const folderPath = (id: string) => `/api/folders/${encodeURIComponent(id)}`;

/** A refusal of this one folder (bad name, too deep, …): it waits with its code while the rest goes on. */
function isRowRefusal(failure: unknown): failure is RemoteRequestError {
  return (
    failure instanceof RemoteRequestError &&
    failure.status >= 400 &&
    failure.status < 500 &&
    ![401, 408, 429].includes(failure.status)
  );
}

async function foldersInState(ctx: SyncContext, state: FolderRow['sync_state']): Promise<FolderRow[]> {
  return ctx.db.select<FolderRow>(
    'SELECT * FROM offline_folders WHERE account_id = $1 AND sync_state = $2 ORDER BY folder_id',
    [ctx.accountId, state],
  );
}

/** Why something inside this folder cannot be sent yet, or null when it can. */
export async function pendingParentCode(ctx: SyncContext, folderId: string | null): Promise<string | null> {
  if (folderId === null) return null;
  const [parent] = await ctx.db.select<Pick<FolderRow, 'last_error'>>(
    `SELECT last_error FROM offline_folders WHERE account_id = $1 AND folder_id = $2 AND sync_state = 'create'`,
    [ctx.accountId, folderId],
  );
  return parent ? (parent.last_error ?? 'folder_sync_pending') : null;
}

async function blockFolder(ctx: SyncContext, row: FolderRow, code: string, codes: string[]): Promise<void> {
  codes.push(code);
  await ctx.db.execute(
    'UPDATE offline_folders SET last_error = $3 WHERE account_id = $1 AND folder_id = $2 AND change_seq = $4',
    [ctx.accountId, row.folder_id, code, row.change_seq],
  );
}

export async function applyPushedFolder(ctx: SyncContext, row: FolderRow, folder: Folder): Promise<void> {
  await ctx.db.execute(
    `UPDATE offline_folders SET
       name = CASE WHEN change_seq = $3 THEN $4 ELSE name END,
       parent_folder_id = CASE WHEN change_seq = $3 THEN $5 ELSE parent_folder_id END,
       organizer_kind = CASE WHEN change_seq = $3 THEN $6 ELSE organizer_kind END,
       sync_state = CASE WHEN change_seq = $3 THEN 'clean' WHEN sync_state = 'delete' THEN 'delete' ELSE 'update' END,
       remote_snapshot = NULL, last_error = NULL
     WHERE account_id = $1 AND folder_id = $2`,
    [ctx.accountId, row.folder_id, row.change_seq, folder.name, folder.parentFolderId ?? null, folder.organizerKind ?? null],
  );
}

/** The service kept an equivalent folder under its own id: everything of the local one moves there. */
export async function mergeServerFolder(ctx: SyncContext, row: FolderRow, folder: Folder): Promise<void> {
  const { db, accountId } = ctx;
  await offlineWriteQueue(async () => {
    const [local] = await db.select<FolderRow>('SELECT * FROM offline_folders WHERE account_id = $1 AND folder_id = $2', [
      accountId,
      row.folder_id,
    ]);
    if (!local || local.sync_state === 'delete') return;
    await insertRemoteFolder(db, accountId, folder);
    if (local.change_seq !== row.change_seq) {
      const movedMeanwhile = local.parent_folder_id !== row.parent_folder_id;
      await db.execute(
        `UPDATE offline_folders SET name = $3, organizer_kind = $4, parent_folder_id = $5,
           sync_state = CASE WHEN sync_state IN ('clean', 'delete') THEN 'update' ELSE sync_state END,
           change_seq = change_seq + 1
         WHERE account_id = $1 AND folder_id = $2 AND sync_state <> 'conflict'`,
        [
          accountId,
          folder.folderId,
          local.name,
          local.organizer_kind,
          movedMeanwhile ? local.parent_folder_id : (folder.parentFolderId ?? null),
        ],
      );
    }
    await db.execute(
      `UPDATE offline_documents SET folder_id = $3, folder_dirty = 1, change_seq = change_seq + 1
       WHERE account_id = $1 AND folder_id = $2 AND sync_state <> 'trash'`,
      [accountId, row.folder_id, folder.folderId],
    );
    await db.execute(
      `UPDATE offline_folders SET parent_folder_id = $3,
         sync_state = CASE WHEN sync_state = 'clean' THEN 'update' ELSE sync_state END, change_seq = change_seq + 1
       WHERE account_id = $1 AND parent_folder_id = $2 AND sync_state NOT IN ('delete', 'conflict')`,
      [accountId, row.folder_id, folder.folderId],
    );
    await db.execute('DELETE FROM offline_folders WHERE account_id = $1 AND folder_id = $2', [accountId, row.folder_id]);
  });
}

async function postFolder(ctx: SyncContext, row: FolderRow): Promise<void> {
  const answer = await requestJson<{ folder: Folder }>('/api/folders', {
    method: 'POST',
    body: { folderId: row.folder_id, name: row.name, parentFolderId: row.parent_folder_id, organizerKind: row.organizer_kind },
  });
  if (answer.folder.folderId === row.folder_id) await applyPushedFolder(ctx, row, answer.folder);
  else await mergeServerFolder(ctx, row, answer.folder);
}

async function pushCreates(ctx: SyncContext, codes: string[]): Promise<void> {
  const attempted = new Set<string>();
  for (;;) {
    const creates = await foldersInState(ctx, 'create');
    const waiting = new Set(creates.map((row) => row.folder_id));
    const ready = creates.filter(
      (row) => !attempted.has(row.folder_id) && (row.parent_folder_id === null || !waiting.has(row.parent_folder_id)),
    );
    if (ready.length === 0) return;
    for (const row of ready) {
      attempted.add(row.folder_id);
      try {
        await postFolder(ctx, row);
      } catch (failure) {
        if (isRemoteStatus(failure, 429) || (failure instanceof RemoteRequestError && failure.code === 'folder_count_limit_reached')) {
          const code = failure.code ?? 'too_many_requests';
          codes.push(code);
          await ctx.db.execute(`UPDATE offline_folders SET last_error = $2 WHERE account_id = $1 AND sync_state = 'create'`, [
            ctx.accountId,
            code,
          ]);
          return;
        }
        if (!isRowRefusal(failure)) throw failure;
        await blockFolder(ctx, row, remoteFailureCode(failure), codes);
      }
    }
  }
}

async function pushUpdates(ctx: SyncContext, codes: string[]): Promise<void> {
  for (const row of await foldersInState(ctx, 'update')) {
    const parentCode = await pendingParentCode(ctx, row.parent_folder_id);
    if (parentCode) {
      codes.push(parentCode);
      continue;
    }
    try {
      await requestJson(folderPath(row.folder_id), { method: 'PUT', body: { name: row.name } });
      await requestJson(`${folderPath(row.folder_id)}/parent`, { method: 'PUT', body: { parentFolderId: row.parent_folder_id } });
      await applyPushedFolder(ctx, row, {
        folderId: row.folder_id,
        name: row.name,
        parentFolderId: row.parent_folder_id,
        organizerKind: row.organizer_kind,
      });
    } catch (failure) {
      if (!isRowRefusal(failure)) throw failure;
      try {
        // Deleted elsewhere: the local folder is the one the user kept working with.
        if (failure.status === 404) await postFolder(ctx, row);
        else await blockFolder(ctx, row, remoteFailureCode(failure), codes);
      } catch (again) {
        if (!isRowRefusal(again)) throw again;
        await blockFolder(ctx, row, remoteFailureCode(again), codes);
      }
    }
  }
}

async function pushDeletes(ctx: SyncContext, codes: string[]): Promise<void> {
  for (const row of await foldersInState(ctx, 'delete')) {
    try {
      if (row.last_error === 'organizer_empty_delete') {
        const answer = await requestJson<{ deleted?: boolean; found?: boolean }>(`${folderPath(row.folder_id)}/empty`, {
          method: 'DELETE',
        });
        // Something arrived in it on the service: it stays for a later cycle.
        if (answer?.deleted === false && answer.found !== false) continue;
      } else {
        await requestJson(folderPath(row.folder_id), { method: 'DELETE' });
      }
    } catch (failure) {
      if (!isRowRefusal(failure)) throw failure;
      if (failure.status !== 404) {
        const code = remoteFailureCode(failure);
        // The organizer marker decides how the deletion is sent, so it stays.
        if (row.last_error === 'organizer_empty_delete') codes.push(code);
        else await blockFolder(ctx, row, code, codes);
        continue;
      }
    }
    await ctx.db.execute(`DELETE FROM offline_folders WHERE account_id = $1 AND folder_id = $2 AND sync_state = 'delete'`, [
      ctx.accountId,
      row.folder_id,
    ]);
  }
}

/** Pushes folder changes; answers the codes of the folders that had to wait. */
export async function pushFolders(ctx: SyncContext): Promise<string[]> {
  const codes: string[] = [];
  await pushCreates(ctx, codes);
  await pushUpdates(ctx, codes);
  await pushDeletes(ctx, codes);
  return codes;
}
