// Documents that changed both here and on the service. The row keeps the
// local copy and its stored remote snapshot keeps the service's, so neither
// is lost until the user picks one; this module is the only place that lists
// and resolves them.
import { offlineWriteQueue } from '../offline/queue';
import { documentFromRow, readDocumentRow, type DocumentRow } from '../offline/rows';
import { storeScope } from '../offline/storeScope';
import type { Document } from '../offline/types';
import { scheduleDesktopSync } from './engine';
import { takeConflictServiceCopy } from './reconcile';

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

/**
 * Rows per read of conflicted documents. Each carries two copies of a
 * document; the web view takes in one answer of many megabytes far more
 * slowly per byte than a few smaller ones side by side.
 */
const CONFLICT_ROWS_PER_READ = 10;

/** Every conflicted document of the account, so the list always agrees with the summary's count. */
export async function desktopListConflicts(): Promise<ConflictEntry[]> {
  const scope = await storeScope();
  if (scope.isLocal) return [];
  const ids = await scope.db.select<{ doc_id: string }>(
    `SELECT doc_id FROM offline_documents WHERE account_id = $1 AND sync_state = 'conflict' ORDER BY updated_at DESC, doc_id`,
    [scope.accountId],
  );
  const batches: string[][] = [];
  for (let i = 0; i < ids.length; i += CONFLICT_ROWS_PER_READ) batches.push(ids.slice(i, i + CONFLICT_ROWS_PER_READ).map((row) => row.doc_id));
  const read = await Promise.all(
    batches.map((batch) =>
      scope.db.select<DocumentRow>(
        `SELECT * FROM offline_documents WHERE account_id = $1 AND sync_state = 'conflict'
           AND doc_id IN (${batch.map((_, i) => `$${i + 2}`).join(', ')})`,
        [scope.accountId, ...batch],
      ),
    ),
  );
  const byId = new Map(read.flat().map((row) => [row.doc_id, row]));
  // A row settled between the two reads is no longer a conflict and is left out.
  return ids.flatMap(({ doc_id }) => byId.get(doc_id) ?? []).map(conflictEntry);
}

function conflictEntry(row: DocumentRow): ConflictEntry {
  return { docId: row.doc_id, title: row.title, local: documentFromRow(row), remote: parseSnapshot(row.remote_snapshot) };
}

/** The entry `desktopListConflicts` lists for one document, read alone; null when it is not in conflict. */
export async function desktopReadConflict(docId: string): Promise<ConflictEntry | null> {
  const scope = await storeScope();
  if (scope.isLocal) return null;
  const [row] = await scope.db.select<DocumentRow>(
    `SELECT * FROM offline_documents WHERE account_id = $1 AND doc_id = $2 AND sync_state = 'conflict'`,
    [scope.accountId, docId],
  );
  return row ? conflictEntry(row) : null;
}

const settledListeners = new Set<() => void>();

/**
 * Calls `listener` after any dialog settled a conflict (the header's or an
 * editor's), so that a list shown elsewhere does not keep the settled entry.
 * Answers the function that stops it.
 */
export function onDesktopConflictSettled(listener: () => void): () => void {
  settledListeners.add(listener);
  return () => {
    settledListeners.delete(listener);
  };
}

/**
 * Keeps one copy of a conflicted document. "remote" takes the service's copy
 * (an edit made since the conflict was listed wins: nothing changes); "local"
 * makes the row a pending update against the service's revision, pushed soon.
 * A snapshot that cannot be read leaves only "local", against the row's own
 * base, so the next push sends it or finds the conflict again with a readable copy.
 */
export async function resolveDesktopConflict(docId: string, choice: ConflictChoice): Promise<void> {
  const settled = await offlineWriteQueue(async () => {
    const scope = await storeScope();
    if (scope.isLocal) return false;
    const row = await readDocumentRow(scope.accountId, docId);
    if (!row?.remote_snapshot || row.sync_state !== 'conflict') return false;
    const remote = parseSnapshot(row.remote_snapshot);
    if (choice === 'remote') return remote !== null && (await takeConflictServiceCopy({ accountId: scope.accountId, db: scope.db }, row, remote));
    const { rowsAffected } = await scope.db.execute(
      `UPDATE offline_documents SET base_revision = $4, sync_state = 'update', remote_snapshot = NULL, last_error = NULL,
         change_seq = change_seq + 1
       WHERE account_id = $1 AND doc_id = $2 AND sync_state = 'conflict' AND change_seq = $3`,
      [scope.accountId, row.doc_id, row.change_seq, remote?.revision ?? row.base_revision],
    );
    if (rowsAffected > 0) scheduleDesktopSync();
    return rowsAffected > 0;
  });
  if (settled) for (const listener of settledListeners) listener();
}
