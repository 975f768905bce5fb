// Rows written straight into the test database, bypassing the store, so each
// test starts from exactly the state it is about.
import { documentSeedStatement, folderSeedStatement, type SeedDocument as AccountSeedDocument, type SeedFolder } from './accountRows';
import { ACCOUNT } from './harness';
import type { SqliteTestDatabase } from './sqliteDatabase';

export interface SeedDocument extends AccountSeedDocument {
  account?: string;
}

export function seedDocument(db: SqliteTestDatabase, doc: SeedDocument): void {
  const { query, values } = documentSeedStatement(doc.account ?? ACCOUNT, doc);
  db.runSync(query, values);
}

export function seedFolder(db: SqliteTestDatabase, folder: SeedFolder): void {
  const { query, values } = folderSeedStatement(ACCOUNT, folder);
  db.runSync(query, values);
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
