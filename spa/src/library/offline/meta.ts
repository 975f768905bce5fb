// The account's small named values in offline_meta.
import type { SqlDatabase } from './sql';

export async function readMeta(db: SqlDatabase, accountId: string, key: string): Promise<string | null> {
  const rows = await db.select<{ value: string }>('SELECT value FROM offline_meta WHERE account_id = $1 AND key = $2', [accountId, key]);
  return rows[0]?.value ?? null;
}

export async function writeMeta(db: SqlDatabase, accountId: string, key: string, value: string): Promise<void> {
  await db.execute(
    `INSERT INTO offline_meta (account_id, key, value) VALUES ($1, $2, $3)
     ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value`,
    [accountId, key, value],
  );
}

export async function deleteMeta(db: SqlDatabase, accountId: string, key: string): Promise<void> {
  await db.execute('DELETE FROM offline_meta WHERE account_id = $1 AND key = $2', [accountId, key]);
}
