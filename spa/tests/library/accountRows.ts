// Seeding and reading the store's tables through the SqlDatabase interface
// alone, so the same fixtures work on better-sqlite3 and on the shell's SQL
// plug-in. Every helper is confined to one account.
import assert from 'node:assert/strict';
import type { SqlDatabase, SqlValue } from '../../src/library/offline/sql';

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
}

export interface SeedFolder {
  id: string;
  parent?: string | null;
  state?: string;
  name?: string;
  organizer?: string | null;
}

export interface SeedStatement {
  query: string;
  values: SqlValue[];
}

/** The insert of one seeded document row, in the store's "$n" form. */
export function documentSeedStatement(account: string, doc: SeedDocument): SeedStatement {
  return {
    query: `INSERT INTO offline_documents (account_id, doc_id, title, content, folder_id, local_revision, base_revision,
       created_at, updated_at, sync_state, sort_order, remote_snapshot, change_seq)
     VALUES ($1, $2, $3, $4, $5, $6, $7, '2026-01-01T00:00:00.000Z', $8, $9, $10, $11, 5)`,
    values: [
      account,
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
    ],
  };
}

/** The insert of one seeded folder row, in the store's "$n" form. */
export function folderSeedStatement(account: string, folder: SeedFolder): SeedStatement {
  return {
    query: `INSERT INTO offline_folders (account_id, folder_id, name, parent_folder_id, sync_state, organizer_kind)
       VALUES ($1, $2, $3, $4, $5, $6)`,
    values: [account, folder.id, folder.name ?? folder.id, folder.parent ?? null, folder.state ?? 'clean', folder.organizer ?? null],
  };
}

export async function insertDocument(db: SqlDatabase, account: string, doc: SeedDocument): Promise<void> {
  const { query, values } = documentSeedStatement(account, doc);
  await db.execute(query, values);
}

export async function insertFolder(db: SqlDatabase, account: string, folder: SeedFolder): Promise<void> {
  const { query, values } = folderSeedStatement(account, folder);
  await db.execute(query, values);
}

/** A chain prefix1 > prefix2 > … of clean folders; answers the deepest id. */
export async function insertChain(db: SqlDatabase, account: string, prefix: string, levels: number): Promise<string> {
  let parent: string | null = null;
  for (let level = 1; level <= levels; level += 1) {
    const id: string = `${prefix}${level}`;
    await insertFolder(db, account, { id, parent });
    parent = id;
  }
  return parent!;
}

export function select<Row = Record<string, unknown>>(db: SqlDatabase, query: string, ...values: SqlValue[]): Promise<Row[]> {
  return db.select<Row>(query, values);
}

/** The named columns of one document row, or undefined when there is none. */
export async function documentFields(db: SqlDatabase, account: string, docId: string, columns: string): Promise<unknown> {
  const rows = await db.select(`SELECT ${columns} FROM offline_documents WHERE account_id = $1 AND doc_id = $2`, [account, docId]);
  return rows[0];
}

export async function snapshot(db: SqlDatabase, account: string): Promise<unknown> {
  return {
    documents: await select(db, 'SELECT * FROM offline_documents WHERE account_id = $1 ORDER BY doc_id', account),
    folders: await select(db, 'SELECT * FROM offline_folders WHERE account_id = $1 ORDER BY folder_id', account),
  };
}

/** Expects `attempt` to fail with `code` and to leave the account's rows as they were. */
export async function refusesUnchanged(db: SqlDatabase, account: string, attempt: () => Promise<unknown>, code: string) {
  const before = await snapshot(db, account);
  await assert.rejects(attempt(), { message: code });
  assert.deepEqual(await snapshot(db, account), before);
}
