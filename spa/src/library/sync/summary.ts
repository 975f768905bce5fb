// What screens show of the synchronisation: counts, the last success and the
// first error that is still in the way.
import type { SqlDatabase } from '../offline/sql';

export interface SyncSummary {
  state: 'idle' | 'syncing' | 'offline' | 'error';
  pending: number;
  conflicts: number;
  lastSyncedAt: string | null;
  message?: string;
  partial?: boolean;
}

export const DESKTOP_SYNC_EVENT = 'vantrel:desktop-sync';
export const LAST_SYNCED_AT_KEY = 'last-synced-at';

export function desktopSyncEventName(): string {
  return DESKTOP_SYNC_EVENT;
}

export const IDLE_SUMMARY: Readonly<SyncSummary> = { state: 'idle', pending: 0, conflicts: 0, lastSyncedAt: null };

const PENDING_DOCUMENT = `(d.sync_state <> 'clean' OR d.folder_dirty = 1 OR d.order_dirty = 1)`;

interface Counts {
  pending: number;
  conflicts: number;
  last_synced_at: string | null;
  stored_error: string | null;
}

/**
 * The first stored error: a waiting folder's (by id), else the most recently
 * updated pending document's, else that of the newest image a pending document
 * still refers to.
 */
const COUNTS_SQL = `SELECT
  (SELECT COUNT(*) FROM offline_documents d WHERE d.account_id = $1 AND ${PENDING_DOCUMENT})
    + (SELECT COUNT(*) FROM offline_folders f WHERE f.account_id = $1 AND f.sync_state <> 'clean') AS pending,
  (SELECT COUNT(*) FROM offline_documents d WHERE d.account_id = $1 AND d.sync_state = 'conflict') AS conflicts,
  (SELECT value FROM offline_meta WHERE account_id = $1 AND key = '${LAST_SYNCED_AT_KEY}') AS last_synced_at,
  COALESCE(
    (SELECT f.last_error FROM offline_folders f
      WHERE f.account_id = $1 AND f.sync_state <> 'clean' AND f.last_error IS NOT NULL ORDER BY f.folder_id LIMIT 1),
    (SELECT d.last_error FROM offline_documents d
      WHERE d.account_id = $1 AND ${PENDING_DOCUMENT} AND d.last_error IS NOT NULL ORDER BY d.updated_at DESC LIMIT 1),
    (SELECT i.last_error FROM offline_images i
      WHERE i.account_id = $1 AND i.last_error IS NOT NULL AND EXISTS (
        SELECT 1 FROM offline_documents d WHERE d.account_id = $1 AND ${PENDING_DOCUMENT}
          AND (instr(d.content, 'vantrel-local-image://' || i.image_id) > 0
            OR instr(d.cover_image_source, 'vantrel-local-image://' || i.image_id) > 0))
      ORDER BY i.created_at DESC LIMIT 1)
  ) AS stored_error`;

export interface RunOutcome {
  message?: string;
  partial?: boolean;
}

export async function computeSyncSummary(
  db: SqlDatabase,
  accountId: string,
  state: SyncSummary['state'],
  outcome: RunOutcome = {},
): Promise<SyncSummary> {
  const [counts] = await db.select<Counts>(COUNTS_SQL, [accountId]);
  const summary: SyncSummary = {
    state,
    pending: Number(counts.pending),
    conflicts: Number(counts.conflicts),
    lastSyncedAt: counts.last_synced_at,
  };
  const message = outcome.message ?? counts.stored_error ?? undefined;
  if (message !== undefined) summary.message = message;
  if (outcome.partial || (counts.stored_error !== null && summary.pending > 0)) summary.partial = true;
  return summary;
}

export function publishSyncSummary(summary: SyncSummary): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(DESKTOP_SYNC_EVENT, { detail: summary }));
}
