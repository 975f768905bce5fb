// Documents that changed both here and on the service. The row keeps the
// local copy and its stored remote snapshot keeps the service's, so neither
// is lost until the user picks one; this module is the only place that lists
// and resolves them.
import { cacheReferencedImages } from '../images/maintenance';
import { offlineWriteQueue } from '../offline/queue';
import { documentFromRow, readDocumentRow, type DocumentRow } from '../offline/rows';
import { storeScope } from '../offline/storeScope';
import type { Document } from '../offline/types';
import { scheduleDesktopSync } from './engine';
import { serviceBody } from './reconcile';

export interface ConflictEntry {
  docId: string;
  title: string;
  local: Document;
  /** The service's copy, or null when the stored snapshot cannot be read (only the local copy can be kept). */
  remote: Document | null;
}

export type ConflictChoice = 'local' | 'remote';

function parseSnapshot(snapshot: string | null): Document | null {
  if (!snapshot) return null;
  try {
    const parsed: unknown = JSON.parse(snapshot);
    if (!parsed || typeof parsed !== 'object' || typeof (parsed as Document).revision !== 'number') return null;
    return parsed as Document;
  } catch {
    return null;
  }
}

/** Every conflicted document of the account, so the list always agrees with the summary's count. */
export async function desktopListConflicts(): Promise<ConflictEntry[]> {
  const scope = await storeScope();
  if (scope.isLocal) return [];
  const rows = await scope.db.select<DocumentRow>(
    `SELECT * FROM offline_documents WHERE account_id = $1 AND sync_state = 'conflict' ORDER BY updated_at DESC, doc_id`,
    [scope.accountId],
  );
  return rows.map((row) => ({
    docId: row.doc_id,
    title: row.title,
    local: documentFromRow(row),
    remote: parseSnapshot(row.remote_snapshot),
  }));
}

async function takeSnapshot(scope: Awaited<ReturnType<typeof storeScope>>, row: DocumentRow, remote: Document): Promise<void> {
  cacheReferencedImages(scope.accountId, remote);
  const body = serviceBody(remote);
  await scope.db.execute(
    `UPDATE offline_documents SET
       title = $4, theme = $5, content = $6, cover_mode = $7, cover_ratio = $8, cover_image_source = $9, cover_prompt = $10,
       created_at = $11, updated_at = $12, share_json = $13,
       local_revision = MAX(local_revision + 1, $14), base_revision = $14,
       sync_state = 'clean', folder_dirty = 0, change_seq = change_seq + 1, remote_snapshot = NULL, last_error = NULL
     WHERE account_id = $1 AND doc_id = $2 AND sync_state = 'conflict' AND change_seq = $3`,
    [
      scope.accountId,
      row.doc_id,
      row.change_seq,
      body.title,
      body.theme,
      body.content,
      body.cover_mode,
      body.cover_ratio,
      body.cover_image_source,
      body.cover_prompt,
      remote.createdAt ?? null,
      remote.updatedAt ?? null,
      remote.share ? JSON.stringify(remote.share) : null,
      remote.revision,
    ],
  );
}

/**
 * Keeps one copy of a conflicted document. "remote" takes the service's copy
 * (an edit made since the conflict was listed wins: nothing changes); "local"
 * makes the row a pending update against the service's revision, pushed soon.
 * A snapshot that cannot be read leaves only "local", against the row's own
 * base, so the next push sends it or finds the conflict again with a readable copy.
 */
export function resolveDesktopConflict(docId: string, choice: ConflictChoice): Promise<void> {
  return offlineWriteQueue(async () => {
    const scope = await storeScope();
    if (scope.isLocal) return;
    const row = await readDocumentRow(scope.accountId, docId);
    if (!row?.remote_snapshot || row.sync_state !== 'conflict') return;
    const remote = parseSnapshot(row.remote_snapshot);
    if (choice === 'remote') {
      if (remote) await takeSnapshot(scope, row, remote);
      return;
    }
    const { rowsAffected } = await scope.db.execute(
      `UPDATE offline_documents SET base_revision = $4, sync_state = 'update', remote_snapshot = NULL, last_error = NULL,
         change_seq = change_seq + 1
       WHERE account_id = $1 AND doc_id = $2 AND sync_state = 'conflict' AND change_seq = $3`,
      [scope.accountId, row.doc_id, row.change_seq, remote?.revision ?? row.base_revision],
    );
    if (rowsAffected > 0) scheduleDesktopSync();
  });
}
