import { loadDesktopStore } from '../../frame/api/desktopStore';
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

/** The offline store's conflict entry of the document, when it lists one. */
export async function listedDesktopConflict(docId: string) {
  return (await loadDesktopStore()).desktopReadConflict(docId);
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
    if (!entry || entry.remote?.revision !== shownRemote) throw changedMeanwhile();
    await (await loadDesktopStore()).resolveDesktopConflict(docId, choice);
    return (await getDocument(docId)).document;
  };
  return {
    load: async () => {
      // An entry whose service copy cannot be read compares with the stored row, like an unlisted one.
      const remote = (await listedDesktopConflict(docId))?.remote ?? null;
      shownRemote = remote ? remote.revision : null;
      return remote ?? (await getDocument(docId)).document;
    },
    acceptRemote: async (loaded: Document) => (shownRemote === null ? loaded : resolve('remote')),
    saveMerged: async (loaded, fields) => {
      const base = shownRemote === null ? loaded : await resolve('local');
      return saver.overwrite(docId, base.revision, fields);
    },
  };
}
