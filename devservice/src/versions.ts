import type Database from 'better-sqlite3';
import type { DocumentRow } from './store.js';

// Kept versions of documents: one per accepted save, listed newest first.

export type VersionSource = 'web' | 'restore';

export type VersionRow = Pick<DocumentRow, 'doc_id' | 'revision' | 'title' | 'content' | 'theme' | 'cover_mode' | 'cover_ratio' | 'cover_image_source' | 'cover_prompt'> & {
  source: VersionSource;
  created_at: string;
};

/** Keeps a written document as the version of its revision. */
export function keepVersion(db: Database.Database, row: DocumentRow, source: VersionSource): void {
  db.prepare(
    `INSERT OR REPLACE INTO document_versions (doc_id, revision, title, content, theme, cover_mode, cover_ratio, cover_image_source, cover_prompt, source, created_at)
     VALUES (@doc_id, @revision, @title, @content, @theme, @cover_mode, @cover_ratio, @cover_image_source, @cover_prompt, @source, @updated_at)`,
  ).run({ ...row, source });
}

export function createVersions(db: Database.Database) {
  return {
    list(docId: string): VersionRow[] {
      return db.prepare('SELECT * FROM document_versions WHERE doc_id = ? ORDER BY revision DESC').all(docId) as VersionRow[];
    },
    get(docId: string, revision: number): VersionRow | undefined {
      return db.prepare('SELECT * FROM document_versions WHERE doc_id = ? AND revision = ?').get(docId, revision) as VersionRow | undefined;
    },
  };
}
