import { loadDesktopStore, requireStoreFunction, type DesktopConflict } from '../../frame/api/desktopStore';
import { getDocument, type Document } from '../../frame/api/operations/library';
import type { DocumentSaver } from '../documentSaver';
import type { ConflictSource } from './ConflictDialog';

/** A browser compares with the service's copy and saves the merge over its revision. */
export function browserConflictSource(docId: string, saver: DocumentSaver): ConflictSource {
  return {
    load: async () => (await getDocument(docId)).document,
    acceptRemote: async (loaded) => loaded,
    saveMerged: (loaded, fields) => saver.overwrite(docId, loaded.revision, fields),
  };
}

export async function listedDesktopConflict(docId: string): Promise<DesktopConflict | null> {
  const list = await requireStoreFunction(await loadDesktopStore(), 'desktopListConflicts')();
  return list.find((entry) => entry.docId === docId) ?? null;
}

const changedMeanwhile = () => new Error('document_revision_conflict');

/**
 * The shell compares with the service copy that synchronisation kept beside the
 * row, and settles the conflict through the offline store so that the next
 * push sends the right revision. A document the store does not list (a local
 * save that the store refused) compares with the stored row.
 */
export function desktopConflictSource(docId: string, saver: DocumentSaver): ConflictSource {
  // The service revision shown in the right column, or null for the stored row.
  let shownRemote: number | null = null;
  const resolve = async (choice: 'local' | 'remote') => {
    const entry = await listedDesktopConflict(docId);
    if (!entry || entry.remote.revision !== shownRemote) throw changedMeanwhile();
    await requireStoreFunction(await loadDesktopStore(), 'resolveDesktopConflict')(docId, choice);
    return (await getDocument(docId)).document;
  };
  return {
    load: async () => {
      const entry = await listedDesktopConflict(docId);
      shownRemote = entry ? entry.remote.revision : null;
      return entry ? entry.remote : (await getDocument(docId)).document;
    },
    acceptRemote: async (loaded: Document) => (shownRemote === null ? loaded : resolve('remote')),
    saveMerged: async (loaded, fields) => {
      const base = shownRemote === null ? loaded : await resolve('local');
      return saver.overwrite(docId, base.revision, fields);
    },
  };
}
