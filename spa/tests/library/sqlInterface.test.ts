import { describe, expect, it } from 'vitest';
import { createSqliteDatabase, translatePositionalParameters } from './sqliteDatabase';

describe('SQL interface on SQLite', () => {
  it('binds $n by number: repeated, out of order, never inside literals', async () => {
    const db = createSqliteDatabase();
    const [row] = await db.select<Record<string, unknown>>(
      `SELECT $2 AS second, $1 AS first, $2 AS again, '$1' AS literal`,
      ['a', 'b'],
    );
    expect(row).toMatchObject({ second: 'b', first: 'a', again: 'b', literal: '$1' });
    expect(translatePositionalParameters("x = $10 AND y = '$2'").used).toEqual([10]);
  });

  it('types results as the plug-in does and binds booleans as 0/1', async () => {
    const db = createSqliteDatabase();
    const [row] = await db.select<Record<string, unknown>>('SELECT 1 + $1 AS n, $2 AS yes, $3 AS no, $4 AS absent', [
      41,
      true,
      false,
      null,
    ]);
    expect(row).toEqual({ n: 42, yes: 1, no: 0, absent: null });
    await expect(db.select('SELECT $2', ['only one'])).rejects.toThrow('$2');
  });

  it('creates every table and index from the shared migration files', async () => {
    const db = createSqliteDatabase();
    const names = await db.select<{ name: string }>(
      `SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' ORDER BY name`,
    );
    expect(names.map((n) => n.name)).toEqual([
      'local_mode_config',
      'offline_documents',
      'offline_documents_account_folder_order_idx',
      'offline_documents_account_updated_idx',
      'offline_documents_pending_idx',
      'offline_folders',
      'offline_folders_pending_idx',
      'offline_images',
      'offline_images_account_created_idx',
      'offline_images_account_object_idx',
      'offline_images_remote_cache_idx',
      'offline_meta',
    ]);
    const result = await db.execute(`INSERT INTO offline_meta (account_id, key, value) VALUES ($1, $2, $3)`, ['a', 'k', 'v']);
    expect(result.rowsAffected).toBe(1);
  });
});
