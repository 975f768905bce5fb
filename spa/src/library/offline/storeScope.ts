// Small pieces every store operation shares: whose rows, which database, and
// whether the write wakes the synchronisation.
import { noteDocumentContentEdit, scheduleDesktopSync } from '../sync/engine';
import { isDesktopLocalModeUnlocked, localModeKeyFor } from '../localMode/localMode';
import { isLocalModeAccount, resolveOfflineAccount } from './account';
import { openOfflineDatabase } from './database';
import { codedError, type CodedError } from './errors';
import type { SqlDatabase } from './sql';
import type { UnsyncedCounts } from './types';

export interface StoreScope {
  accountId: string;
  isLocal: boolean;
  db: SqlDatabase;
  /**
   * The local library's key as it was when the operation started: an operation that
   * started with the key finishes with it, so a lock in the middle of a save cannot leave
   * part of it written.
   */
  key: CryptoKey | null;
}

export async function storeScope(owner?: string | null): Promise<StoreScope> {
  // Taken in the same turn as the account is resolved, before anything is awaited.
  const heldKey = isDesktopLocalModeUnlocked() ? localModeKeyFor() : null;
  const accountId = await resolveOfflineAccount(owner);
  const isLocal = isLocalModeAccount(accountId);
  const key = isLocal ? localModeKeyFor(heldKey) : null;
  return { accountId, isLocal, db: await openOfflineDatabase(), key };
}

/** A structural change: the local library never syncs. */
export function armSync(scope: StoreScope, delayMs?: number): void {
  if (!scope.isLocal) scheduleDesktopSync(delayMs);
}

export function noteEdit(scope: StoreScope): void {
  if (!scope.isLocal) noteDocumentContentEdit();
}

export function nowIso(): string {
  return new Date().toISOString();
}

export type SyncPendingError = CodedError & { unsynced: UnsyncedCounts };

export function syncPendingError(unsynced: UnsyncedCounts): SyncPendingError {
  return Object.assign(codedError('delete_sync_pending'), { unsynced });
}

export function hasUnsynced(counts: UnsyncedCounts): boolean {
  return counts.modified > 0 || counts.created > 0;
}

/**
 * SQL for the position a document takes on entering a folder: after every
 * other live document there. The arguments are SQL expressions for the
 * account, the target folder and the entering document; "IS" makes the root
 * match the root.
 */
export function nextPositionSql(account: string, folder: string, doc: string): string {
  return `(SELECT COALESCE(MAX(p.sort_order) + 1, 0) FROM offline_documents p
    WHERE p.account_id = ${account} AND p.folder_id IS ${folder}
      AND p.sync_state <> 'trash' AND p.doc_id <> ${doc})`;
}

/** Row state after a local change of a folder's name or place. */
export const FOLDER_WRITE_RULE_SQL = `sync_state = CASE WHEN $2 = 1 THEN 'clean' WHEN sync_state = 'create' THEN 'create' ELSE 'update' END,
  change_seq = change_seq + 1, remote_snapshot = NULL, last_error = NULL`;
