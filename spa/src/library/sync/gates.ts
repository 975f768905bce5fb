// Checks other features make before and after they change a document or the
// library on the service side, so that they never work on a copy the service
// does not hold.
import { isDesktopLocalModeSelected } from '../localMode/localMode';
import { codedError } from '../offline/errors';
import { offlineWriteQueue } from '../offline/queue';
import { documentFromRow, readDocumentRow } from '../offline/rows';
import { storeScope } from '../offline/storeScope';
import type { Document } from '../offline/types';
import { syncDesktopNow } from './engine';
import { replaceCleanDocument, sameBody, serviceBody } from './reconcile';

/** After a forced synchronisation: true when the service holds exactly the local copy. */
export async function desktopPrepareDocumentForRemoteMutation(docId: string): Promise<boolean> {
  if (isDesktopLocalModeSelected()) return false;
  await syncDesktopNow({ silent: true, force: true });
  const scope = await storeScope();
  const row = await readDocumentRow(scope.accountId, docId);
  return row !== null && row.sync_state === 'clean' && row.base_revision > 0;
}

/** Before the library is reorganised on the service: the ids of the documents in conflict. */
export async function desktopPrepareLibraryForOrganization(docIds: readonly string[] = []): Promise<string[]> {
  if (isDesktopLocalModeSelected()) throw codedError('document_save_failed');
  const summary = await syncDesktopNow({ silent: true, force: true });
  const scope = await storeScope();
  const [folders] = await scope.db.select<{ n: number }>(
    `SELECT COUNT(*) AS n FROM offline_folders WHERE account_id = $1 AND sync_state = 'conflict'`,
    [scope.accountId],
  );
  if (Number(folders.n) > 0) throw codedError('organization_folder_sync_conflict');
  if (summary.state !== 'idle' || summary.pending !== summary.conflicts) throw codedError('document_save_failed');
  const rows = await scope.db.select<{ doc_id: string }>(
    `SELECT doc_id FROM offline_documents WHERE account_id = $1 AND sync_state = 'conflict' ORDER BY doc_id`,
    [scope.accountId],
  );
  const conflicted = rows.map((row) => row.doc_id);
  if (docIds.some((id) => conflicted.includes(id))) throw codedError('organization_sync_conflict');
  return conflicted;
}

/** Takes a copy the service changed (at the editor's request) into the clean row. */
export async function desktopAcceptRemoteDocumentMutation(document: Document): Promise<{ document: Document }> {
  if (document.remoteRevision !== undefined) throw codedError('remote_document_required');
  return offlineWriteQueue(async () => {
    const scope = await storeScope();
    if (scope.isLocal) throw codedError('local_mode_network_disabled');
    for (let attempt = 0; attempt < 2; attempt++) {
      const row = await readDocumentRow(scope.accountId, document.docId);
      if (!row) throw new Error('Document not found');
      if (document.revision < row.base_revision) return { document: documentFromRow(row) };
      if (document.revision === row.base_revision && sameBody(serviceBody(document), { ...row })) return { document: documentFromRow(row) };
      if (row.sync_state !== 'clean' || row.base_revision <= 0) throw codedError('document_revision_conflict');
      const ctx = { accountId: scope.accountId, db: scope.db };
      if (await replaceCleanDocument(ctx, row, document, row.folder_id, row.sort_order)) {
        const written = await readDocumentRow(scope.accountId, document.docId);
        if (written) return { document: documentFromRow(written) };
      }
    }
    throw codedError('document_revision_conflict');
  });
}
