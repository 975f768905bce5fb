import { ApiError } from '../../frame/api/apiError';
import { loadDesktopStore, requireStoreFunction } from '../../frame/api/desktopStore';
import { getDocument, type Document } from '../../frame/api/operations/library';
import { restoreDocumentVersion } from '../../frame/api/operations/versions';
import { isDesktopApp } from '../../frame/desktop/bridge';

export const REVISION_CONFLICT = 'document_revision_conflict';

export function isRevisionConflict(failure: unknown): boolean {
  return (failure instanceof ApiError && failure.code === REVISION_CONFLICT) || (failure instanceof Error && failure.message === REVISION_CONFLICT);
}

const revisionConflict = () => new ApiError(409, 'Document revision conflict', { code: REVISION_CONFLICT });

/**
 * Restores a kept version on the service. A browser sends the revision it
 * shows; the shell first makes sure the service holds exactly the offline copy,
 * sends the revision the service knows, and stores the answer offline before
 * the editor takes it.
 */
export async function restoreVersion(docId: string, revision: number, shownRevision: number): Promise<Document> {
  if (!isDesktopApp()) return (await restoreDocumentVersion(docId, revision, shownRevision)).document;
  const store = await loadDesktopStore();
  if (!(await requireStoreFunction(store, 'desktopPrepareDocumentForRemoteMutation')(docId))) throw revisionConflict();
  const { document: row } = await getDocument(docId);
  if (!row.remoteRevision) throw revisionConflict();
  const { document: restored } = await restoreDocumentVersion(docId, revision, row.remoteRevision);
  return (await store.desktopAcceptRemoteDocumentMutation(restored)).document;
}
