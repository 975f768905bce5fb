// Rows written straight into the test database, bypassing the store, so each
// test starts from exactly the state it is about.
import { ACCOUNT } from './harness';
import type { SqliteTestDatabase } from './sqliteDatabase';

export interface SeedDocument {
  id: string;
  title?: string;
  content?: string;
  folder?: string | null;
  state?: string;
  local?: number;
  base?: number;
  order?: number;
  updatedAt?: string;
  snapshot?: string | null;
  account?: string;
}

export function seedDocument(db: SqliteTestDatabase, doc: SeedDocument): void {
  db.raw
    .prepare(
      `INSERT INTO offline_documents (account_id, doc_id, title, content, folder_id, local_revision, base_revision,
         created_at, updated_at, sync_state, sort_order, remote_snapshot, change_seq)
       VALUES (?, ?, ?, ?, ?, ?, ?, '2026-01-01T00:00:00.000Z', ?, ?, ?, ?, 5)`,
    )
    .run(
      doc.account ?? ACCOUNT,
      doc.id,
      doc.title ?? doc.id,
      doc.content ?? '',
      doc.folder ?? null,
      doc.local ?? 1,
      doc.base ?? 1,
      doc.updatedAt ?? '2026-01-01T00:00:00.000Z',
      doc.state ?? 'clean',
      doc.order ?? 0,
      doc.snapshot ?? null,
    );
}

export interface SeedFolder {
  id: string;
  parent?: string | null;
  state?: string;
  name?: string;
  organizer?: string | null;
}

export function seedFolder(db: SqliteTestDatabase, folder: SeedFolder): void {
  db.raw
    .prepare(
      `INSERT INTO offline_folders (account_id, folder_id, name, parent_folder_id, sync_state, organizer_kind)
       VALUES (?, ?, ?, ?, ?, ?)`,
    )
    .run(ACCOUNT, folder.id, folder.name ?? folder.id, folder.parent ?? null, folder.state ?? 'clean', folder.organizer ?? null);
}

/** A chain f1 > f2 > … > fn of clean folders; answers the deepest id. */
export function seedChain(db: SqliteTestDatabase, prefix: string, levels: number, parent: string | null = null): string {
  let current = parent;
  for (let level = 1; level <= levels; level += 1) {
    const id = `${prefix}${level}`;
    seedFolder(db, { id, parent: current });
    current = id;
  }
  return current!;
}

export function snapshotTables(db: SqliteTestDatabase): unknown {
  return {
    documents: db.raw.prepare('SELECT * FROM offline_documents ORDER BY account_id, doc_id').all(),
    folders: db.raw.prepare('SELECT * FROM offline_folders ORDER BY account_id, folder_id').all(),
  };
}
