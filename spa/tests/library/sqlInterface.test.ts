import { describe, expect, it } from 'vitest';
import { setSessionAccountReader } from '../../src/library/offline/account';
import { setOfflineDatabaseLoader } from '../../src/library/offline/database';
import { loadPluginDatabase, rowsFromAnswer, type SqlValue } from '../../src/library/offline/sql';
import * as store from '../../src/library/offline/store';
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

describe('SQL plug-in client', () => {
  it('speaks the plug-in commands and runs the store through them', async () => {
    const backing = createSqliteDatabase();
    const commands: string[] = [];
    const invoke = async <T,>(cmd: string, args?: unknown): Promise<T> => {
      commands.push(cmd);
      const { db, query, values } = (args ?? {}) as { db?: string; query: string; values: SqlValue[] };
      if (cmd === 'plugin:sql|load') return 'sqlite:vantrel-offline.db' as T;
      expect(db).toBe('sqlite:vantrel-offline.db');
      // The plug-in receives JSON: what survives a round trip is all it sees.
      const sent = JSON.parse(JSON.stringify(values)) as SqlValue[];
      if (cmd === 'plugin:sql|select') {
        const rows = await backing.select<Record<string, unknown>>(query, sent);
        const columns = Object.keys(rows[0] ?? {});
        return { columns, rows: rows.map((row) => columns.map((column) => row[column])) } as T;
      }
      const { rowsAffected, lastInsertId } = await backing.execute(query, sent);
      return [rowsAffected, lastInsertId] as T;
    };
    setOfflineDatabaseLoader(() => loadPluginDatabase(invoke));
    setSessionAccountReader(async () => 'user-1');
    const { document } = await store.desktopCreateDocument({ title: 'Over IPC' });
    await store.desktopUpdateDocument(document.docId, { title: 'Over IPC', content: 'x', expectedRevision: 1 });
    await expect(
      store.desktopUpdateDocument(document.docId, { title: 'late', content: 'y', expectedRevision: 1 }),
    ).rejects.toThrow('document_revision_conflict');
    expect((await store.desktopListDocuments()).documents).toMatchObject([{ title: 'Over IPC', revision: 2 }]);
    expect(commands.filter((c) => c === 'plugin:sql|load')).toHaveLength(1);
  });
});

describe('select answers', () => {
  it('become one object per row, with blobs as bytes', () => {
    const rows = rowsFromAnswer<Record<string, unknown>>({
      columns: ['id', 'data', 'note', 'id'],
      rows: [
        [1, { base64: 'AP8Q' }, null, 2],
        [3, { base64: '' }, 'x', 4],
      ],
    });
    expect(rows).toEqual([
      { id: 2, data: new Uint8Array([0, 255, 16]), note: null },
      { id: 4, data: new Uint8Array([]), note: 'x' },
    ]);
  });
});
