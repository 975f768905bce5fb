import type { Document, DocumentSummary } from '../api/operations/library';

/**
 * The cached document list with a document just created in it, where the
 * store lists it: after the other documents of its folder, at the next
 * position. A page opened on the new document at once then finds it in the
 * list before the list has been read again.
 */
export function withCreatedDocument(cached: DocumentSummary[] | undefined, document: Document): DocumentSummary[] | undefined {
  if (!cached || cached.some((entry) => entry.docId === document.docId)) return cached;
  let after = cached.length;
  let sortOrder = 0;
  cached.forEach((entry, index) => {
    if (entry.folderId !== document.folderId) return;
    after = index + 1;
    sortOrder = Math.max(sortOrder, entry.sortOrder + 1);
  });
  const { docId, title, folderId, revision, createdAt, updatedAt } = document;
  return [...cached.slice(0, after), { docId, title, folderId, sortOrder, revision, createdAt, updatedAt }, ...cached.slice(after)];
}
