import type Database from 'better-sqlite3';
import { HttpError } from './http.js';
import { keepVersion, type VersionSource } from './versions.js';
import type { DocumentRow, FolderRow } from './store.js';

// Each account's documents and folders as the service keeps them: ids chosen
// by the client, revisions that rise with every content or trash change, and
// the limits a test can switch on.

export const MAX_FOLDER_DEPTH = 8;
const DEFAULT_STORAGE_BYTES = 100 * 1024 * 1024;

export interface LibraryLimits {
  /** Documents an account may hold, trash included. */
  documents?: number;
  folders?: number;
  /** Bytes of titles and bodies an account may hold. */
  storageBytes?: number;
}

export type DocumentFields = Pick<DocumentRow, 'title' | 'content' | 'theme' | 'cover_mode' | 'cover_ratio' | 'cover_image_source' | 'cover_prompt'>;

export interface TreeItem {
  kind: 'doc' | 'folder';
  id: string;
}

export interface FolderInput {
  folderId: string;
  name: string;
  parentFolderId: string | null;
  organizerKind: string | null;
}

const notFound = (what = 'Document not found') => new HttpError(404, 'not_found', what);

export function createLibrary(db: Database.Database) {
  const now = () => new Date().toISOString();
  const limits: LibraryLimits = {};
  /** Folder names the service refuses to create or rename to, with the answer it gives. */
  const refusedFolderNames = new Map<string, { status: number; code: string }>();

  const getDocument = (owner: string, docId: string) =>
    db.prepare('SELECT * FROM documents WHERE owner = ? AND doc_id = ?').get(owner, docId) as DocumentRow | undefined;
  const liveDocument = (owner: string, docId: string) => {
    const row = getDocument(owner, docId);
    if (!row || row.trashed_at) throw notFound();
    return row;
  };
  const getFolder = (owner: string, folderId: string) =>
    db.prepare('SELECT * FROM folders WHERE owner = ? AND folder_id = ?').get(owner, folderId) as FolderRow | undefined;
  const count = (sql: string, ...params: unknown[]) => (db.prepare(sql).get(...params) as { n: number }).n;
  const usedBytes = (owner: string) =>
    count('SELECT COALESCE(SUM(LENGTH(CAST(content AS BLOB)) + LENGTH(CAST(title AS BLOB))), 0) AS n FROM documents WHERE owner = ?', owner);

  function checkStorage(owner: string, added: number): void {
    if (usedBytes(owner) + added > (limits.storageBytes ?? DEFAULT_STORAGE_BYTES)) {
      throw new HttpError(403, 'storage_quota_exceeded', 'Storage quota exceeded');
    }
  }

  function checkFolderName(name: string): void {
    const refusal = refusedFolderNames.get(name);
    if (refusal) throw new HttpError(refusal.status, refusal.code, 'Folder refused');
  }

  /** Level of a folder, 1 for a root folder. */
  function folderLevel(owner: string, folderId: string): number {
    let level = 0;
    for (let current: string | null = folderId; current !== null; level++) {
      const row = getFolder(owner, current);
      if (!row || level > MAX_FOLDER_DEPTH * 4) break;
      current = row.parent_folder_id;
    }
    return level;
  }

  function subtreeHeight(owner: string, folderId: string): number {
    const children = db.prepare('SELECT folder_id FROM folders WHERE owner = ? AND parent_folder_id = ?').all(owner, folderId) as Array<{ folder_id: string }>;
    return 1 + Math.max(0, ...children.map((child) => subtreeHeight(owner, child.folder_id)));
  }

  function subtree(owner: string, folderId: string): string[] {
    const ids = [folderId];
    for (let i = 0; i < ids.length; i++) {
      for (const child of db.prepare('SELECT folder_id FROM folders WHERE owner = ? AND parent_folder_id = ?').all(owner, ids[i]) as Array<{ folder_id: string }>) {
        ids.push(child.folder_id);
      }
    }
    return ids;
  }

  const nextOrder = (owner: string, folderId: string | null) =>
    count('SELECT COALESCE(MAX(sort_order) + 1, 0) AS n FROM documents WHERE owner = ? AND folder_id IS ? AND trashed_at IS NULL', owner, folderId);

  function writeDocument(owner: string, docId: string, fields: DocumentFields, expectedRevision: number): DocumentRow {
    const current = liveDocument(owner, docId);
    if (current.revision !== expectedRevision) throw new HttpError(409, 'document_revision_conflict', 'Document revision conflict');
    checkStorage(owner, Buffer.byteLength(fields.content) + Buffer.byteLength(fields.title) - Buffer.byteLength(current.content) - Buffer.byteLength(current.title));
    db.prepare(
      `UPDATE documents SET title = @title, content = @content, theme = @theme, cover_mode = @cover_mode, cover_ratio = @cover_ratio,
         cover_image_source = @cover_image_source, cover_prompt = @cover_prompt, revision = revision + 1, updated_at = @stamp
       WHERE owner = @owner AND doc_id = @doc_id`,
    ).run({ ...fields, owner, doc_id: docId, stamp: now() });
    return getDocument(owner, docId)!;
  }

  /**
   * Moves documents and folders to a folder (null = root): every item is
   * checked before anything moves; items already there are skipped.
   */
  function moveTreeItems(owner: string, items: TreeItem[], folderId: string | null): void {
    if (folderId !== null && !getFolder(owner, folderId)) throw notFound('Folder not found');
    const seen = new Set<string>();
    const moves: TreeItem[] = [];
    for (const item of items) {
      if (seen.has(`${item.kind}:${item.id}`)) continue;
      seen.add(`${item.kind}:${item.id}`);
      if (item.kind === 'doc') {
        if (liveDocument(owner, item.id).folder_id !== folderId) moves.push(item);
        continue;
      }
      const folder = getFolder(owner, item.id);
      if (!folder) throw notFound('Folder not found');
      if (folderId !== null && subtree(owner, item.id).includes(folderId)) throw new HttpError(400, 'invalid_move', 'A folder cannot move into itself');
      if (folder.parent_folder_id === folderId) continue;
      if ((folderId === null ? 0 : folderLevel(owner, folderId)) + subtreeHeight(owner, item.id) > MAX_FOLDER_DEPTH) {
        throw new HttpError(400, 'too_deep', 'Folders are nested too deep');
      }
      moves.push(item);
    }
    db.transaction(() => {
      for (const item of moves) {
        if (item.kind === 'folder') db.prepare('UPDATE folders SET parent_folder_id = ? WHERE owner = ? AND folder_id = ?').run(folderId, owner, item.id);
        else db.prepare('UPDATE documents SET folder_id = ?, sort_order = ? WHERE owner = ? AND doc_id = ?').run(folderId, nextOrder(owner, folderId), owner, item.id);
      }
    })();
  }

  /**
   * Trashes documents and deletes folders with everything below them; the
   * documents of a deleted folder go to the trash under the nearest folder
   * that stays (or the root), for a later restore. Documents named with a
   * revision go only at that revision. Checked in full before any change.
   */
  function deleteTreeItems(owner: string, items: Array<TreeItem & { revision?: number }>): void {
    const folderIds = new Set<string>();
    for (const item of items) {
      if (item.kind === 'folder') {
        if (!getFolder(owner, item.id)) throw notFound('Folder not found');
        for (const id of subtree(owner, item.id)) folderIds.add(id);
      } else if (item.revision !== undefined && liveDocument(owner, item.id).revision !== item.revision) {
        throw new HttpError(409, 'document_revision_conflict', 'Document revision conflict');
      } else {
        liveDocument(owner, item.id);
      }
    }
    const survivor = (folderId: string | null) => {
      let current = folderId;
      for (let step = 0; current !== null && folderIds.has(current) && step <= MAX_FOLDER_DEPTH * 4; step++) current = getFolder(owner, current)?.parent_folder_id ?? null;
      return current !== null && folderIds.has(current) ? null : current;
    };
    const stamp = now();
    db.transaction(() => {
      for (const folderId of folderIds) {
        const rows = db.prepare('SELECT doc_id, trashed_at FROM documents WHERE owner = ? AND folder_id = ?').all(owner, folderId) as Array<Pick<DocumentRow, 'doc_id' | 'trashed_at'>>;
        const place = survivor(folderId);
        for (const row of rows) {
          if (row.trashed_at) db.prepare('UPDATE documents SET folder_id = ? WHERE owner = ? AND doc_id = ?').run(place, owner, row.doc_id);
          else db.prepare('UPDATE documents SET trashed_at = ?, folder_id = ?, revision = revision + 1 WHERE owner = ? AND doc_id = ?').run(stamp, place, owner, row.doc_id);
        }
      }
      for (const folderId of folderIds) db.prepare('DELETE FROM folders WHERE owner = ? AND folder_id = ?').run(owner, folderId);
      for (const item of items) {
        if (item.kind === 'doc') db.prepare('UPDATE documents SET trashed_at = ?, revision = revision + 1 WHERE owner = ? AND doc_id = ? AND trashed_at IS NULL').run(stamp, owner, item.id);
      }
    })();
  }

  return {
    limits,
    moveTreeItems,
    deleteTreeItems,
    refuseFolderNamed(name: string, status = 400, code = 'folder_refused'): void {
      refusedFolderNames.set(name, { status, code });
    },
    getDocument,
    liveDocument,
    getFolder,

    /**
     * A create under an id the account already holds answers that document
     * unchanged: a client whose earlier answer was lost sends it again.
     */
    createDocument(owner: string, docId: string, fields: DocumentFields, folderId: string | null): { row: DocumentRow; created: boolean } {
      const existing = db.prepare('SELECT * FROM documents WHERE doc_id = ?').get(docId) as DocumentRow | undefined;
      if (existing) {
        if (existing.owner !== owner) throw new HttpError(409, 'document_id_taken', 'Document id is taken');
        return { row: existing, created: false };
      }
      if (limits.documents !== undefined && count('SELECT COUNT(*) AS n FROM documents WHERE owner = ?', owner) >= limits.documents) {
        throw new HttpError(403, 'document_count_limit_reached', 'Document count limit reached');
      }
      checkStorage(owner, Buffer.byteLength(fields.content) + Buffer.byteLength(fields.title));
      const folder = folderId !== null && getFolder(owner, folderId) ? folderId : null;
      const stamp = now();
      db.prepare(
        `INSERT INTO documents (doc_id, owner, title, content, theme, cover_mode, cover_ratio, cover_image_source, cover_prompt,
           folder_id, sort_order, revision, created_at, updated_at)
         VALUES (@doc_id, @owner, @title, @content, @theme, @cover_mode, @cover_ratio, @cover_image_source, @cover_prompt,
           @folder_id, @sort_order, 1, @stamp, @stamp)`,
      ).run({ ...fields, doc_id: docId, owner, folder_id: folder, sort_order: nextOrder(owner, folder), stamp });
      return { row: getDocument(owner, docId)!, created: true };
    },

    /**
     * Writes at the expected revision only, keeping the written copy as a
     * version; a trashed or missing document answers 404.
     */
    updateDocument(owner: string, docId: string, fields: DocumentFields, expectedRevision: number, source: VersionSource = 'web'): DocumentRow {
      return db.transaction(() => {
        const written = writeDocument(owner, docId, fields, expectedRevision);
        keepVersion(db, written, source);
        return written;
      })();
    },
    trashDocument(owner: string, docId: string): void {
      liveDocument(owner, docId);
      db.prepare('UPDATE documents SET trashed_at = ?, revision = revision + 1 WHERE owner = ? AND doc_id = ?').run(now(), owner, docId);
    },

    restoreDocument(owner: string, docId: string): DocumentRow {
      const row = getDocument(owner, docId);
      if (!row) throw notFound();
      if (row.trashed_at) {
        const folder = row.folder_id !== null && getFolder(owner, row.folder_id) ? row.folder_id : null;
        db.prepare('UPDATE documents SET trashed_at = NULL, folder_id = ?, revision = revision + 1 WHERE owner = ? AND doc_id = ?').run(folder, owner, docId);
      }
      return getDocument(owner, docId)!;
    },

    deletePermanently(owner: string, docId: string): void {
      if (db.prepare('DELETE FROM documents WHERE owner = ? AND doc_id = ?').run(owner, docId).changes === 0) throw notFound();
    },

    /** Moves documents to a folder (null = root), each to the end; all or nothing. */
    moveDocuments(owner: string, docIds: string[], folderId: string | null): void {
      moveTreeItems(owner, docIds.map((id) => ({ kind: 'doc', id })), folderId);
    },

    /** Moves documents to the trash, each only at the revision the client saw. */
    trashDocuments(owner: string, items: Array<{ id: string; revision: number }>): void {
      deleteTreeItems(owner, items.map((item) => ({ kind: 'doc', ...item })));
    },

    /**
     * Puts a folder's documents in the given order, which must name exactly
     * the folder's documents, the moved one among them.
     */
    orderDocuments(owner: string, docId: string, folderId: string | null, docIds: string[]): void {
      const current = (db.prepare('SELECT doc_id FROM documents WHERE owner = ? AND folder_id IS ? AND trashed_at IS NULL').all(owner, folderId) as Array<{ doc_id: string }>).map((row) => row.doc_id);
      const members = new Set(current);
      if (!members.has(docId) || docIds.length !== current.length || new Set(docIds).size !== docIds.length || !docIds.every((id) => members.has(id))) {
        throw new HttpError(409, 'order_conflict', 'The order does not match the folder');
      }
      db.transaction(() => {
        docIds.forEach((id, index) => {
          db.prepare('UPDATE documents SET sort_order = ? WHERE owner = ? AND doc_id = ?').run(index, owner, id);
        });
      })();
    },

    /**
     * Creates a folder under the client's id. The same id again answers the
     * stored folder; an organizer folder of a kind that already exists under
     * the same parent answers that one, under its own id.
     */
    createFolder(owner: string, input: FolderInput): FolderRow {
      const existing = db.prepare('SELECT * FROM folders WHERE folder_id = ?').get(input.folderId) as FolderRow | undefined;
      if (existing) {
        if (existing.owner !== owner) throw new HttpError(409, 'folder_id_taken', 'Folder id is taken');
        return existing;
      }
      if (input.organizerKind !== null) {
        const equivalent = db
          .prepare('SELECT * FROM folders WHERE owner = ? AND organizer_kind = ? AND parent_folder_id IS ?')
          .get(owner, input.organizerKind, input.parentFolderId) as FolderRow | undefined;
        if (equivalent) return equivalent;
      }
      checkFolderName(input.name);
      if (input.parentFolderId !== null) {
        if (!getFolder(owner, input.parentFolderId)) throw notFound('Folder not found');
        if (folderLevel(owner, input.parentFolderId) + 1 > MAX_FOLDER_DEPTH) throw new HttpError(400, 'too_deep', 'Folders are nested too deep');
      }
      if (limits.folders !== undefined && count('SELECT COUNT(*) AS n FROM folders WHERE owner = ?', owner) >= limits.folders) {
        throw new HttpError(403, 'folder_count_limit_reached', 'Folder count limit reached');
      }
      db.prepare('INSERT INTO folders (folder_id, owner, name, parent_folder_id, organizer_kind) VALUES (?, ?, ?, ?, ?)').run(
        input.folderId,
        owner,
        input.name,
        input.parentFolderId,
        input.organizerKind,
      );
      return getFolder(owner, input.folderId)!;
    },

    renameFolder(owner: string, folderId: string, name: string): void {
      if (!getFolder(owner, folderId)) throw notFound('Folder not found');
      checkFolderName(name);
      db.prepare('UPDATE folders SET name = ? WHERE owner = ? AND folder_id = ?').run(name, owner, folderId);
    },

    moveFolder(owner: string, folderId: string, parentFolderId: string | null): void {
      if (!getFolder(owner, folderId)) throw notFound('Folder not found');
      if (parentFolderId !== null) {
        if (!getFolder(owner, parentFolderId)) throw notFound('Folder not found');
        if (subtree(owner, folderId).includes(parentFolderId)) throw new HttpError(400, 'invalid_move', 'A folder cannot move into itself');
        if (folderLevel(owner, parentFolderId) + subtreeHeight(owner, folderId) > MAX_FOLDER_DEPTH) {
          throw new HttpError(400, 'too_deep', 'Folders are nested too deep');
        }
      }
      db.prepare('UPDATE folders SET parent_folder_id = ? WHERE owner = ? AND folder_id = ?').run(parentFolderId, owner, folderId);
    },

    /**
     * Deletes a folder and the folders below it. With `cascade` their
     * documents go to the trash; without, they move to the root rather than
     * being lost (a synchronising client sends its own trash separately).
     */
    deleteFolder(owner: string, folderId: string, cascade = false): void {
      if (!getFolder(owner, folderId)) throw notFound('Folder not found');
      if (cascade) {
        deleteTreeItems(owner, [{ kind: 'folder', id: folderId }]);
        return;
      }
      db.transaction(() => {
        for (const id of subtree(owner, folderId)) {
          db.prepare('UPDATE documents SET folder_id = NULL WHERE owner = ? AND folder_id = ?').run(owner, id);
          db.prepare('DELETE FROM folders WHERE owner = ? AND folder_id = ?').run(owner, id);
        }
      })();
    },

    deleteEmptyFolder(owner: string, folderId: string): { deleted: boolean; found: boolean } {
      if (!getFolder(owner, folderId)) return { deleted: false, found: false };
      const busy =
        count('SELECT COUNT(*) AS n FROM folders WHERE owner = ? AND parent_folder_id = ?', owner, folderId) +
        count('SELECT COUNT(*) AS n FROM documents WHERE owner = ? AND folder_id = ? AND trashed_at IS NULL', owner, folderId);
      if (busy > 0) return { deleted: false, found: true };
      db.prepare('DELETE FROM folders WHERE owner = ? AND folder_id = ?').run(owner, folderId);
      return { deleted: true, found: true };
    },
  };
}

export type Library = ReturnType<typeof createLibrary>;
