import type { DocumentSummary } from '../api/operations/library';

/**
 * The cached list with one folder's documents put in the new order: the
 * folder's slots keep their positions in the list and take the reordered
 * documents one by one; other folders' documents do not move.
 */
export function reorderCachedDocuments(
  cached: DocumentSummary[],
  folderId: string | null,
  docIds: string[],
): DocumentSummary[] {
  const byId = new Map(cached.map((document) => [document.docId, document]));
  const reordered = docIds.flatMap((docId, index) => {
    const document = byId.get(docId);
    return document ? [{ ...document, sortOrder: index }] : [];
  });
  let next = 0;
  return cached.map((document) => {
    if (document.folderId !== folderId || next >= reordered.length) return document;
    return reordered[next++];
  });
}
