// A real SQLite behind the page's SqlDatabase interface, for tests and
// benchmarks: "$n" parameters behave as in the shell's SQL plug-in (repeatable,
// in any order), booleans bind as 0/1, and the schema comes from the same
// migration files the shell compiles in.
import Database from 'better-sqlite3';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { SqlDatabase, SqlValue } from '../../src/library/offline/sql';

export const MIGRATIONS_DIR = join(dirname(fileURLToPath(import.meta.url)), '../../../shell/migrations');

/** Rewrites "$n" outside string literals and quoted names to a named parameter. */
export function translatePositionalParameters(query: string): { sql: string; used: number[] } {
  const used = new Set<number>();
  let sql = '';
  let quote: string | null = null;
  for (let i = 0; i < query.length; i += 1) {
    const char = query[i];
    if (quote) {
      sql += char;
      if (char === quote) quote = null;
      continue;
    }
    if (char === "'" || char === '"' || char === '`') {
      quote = char;
      sql += char;
      continue;
    }
    const match = char === '$' ? /^\$(\d+)/.exec(query.slice(i)) : null;
    if (match) {
      used.add(Number(match[1]));
      sql += `@p${match[1]}`;
      i += match[0].length - 1;
      continue;
    }
    sql += char;
  }
  return { sql, used: [...used] };
}

function bind(used: number[], values: readonly SqlValue[]): Record<string, string | number | null | Buffer> {
  const named: Record<string, string | number | null | Buffer> = {};
  for (const index of used) {
    if (index < 1 || index > values.length) throw new Error(`missing value for parameter $${index}`);
    const value = values[index - 1];
    named[`p${index}`] =
      typeof value === 'boolean' ? (value ? 1 : 0) : value instanceof Uint8Array ? Buffer.from(value) : (value ?? null);
  }
  return named;
}

export function applyMigrations(db: Database.Database): void {
  const files = readdirSync(MIGRATIONS_DIR)
    .filter((name) => /^\d{4}_.*\.sql$/.test(name))
    .sort();
  for (const file of files) {
    for (const statement of readFileSync(join(MIGRATIONS_DIR, file), 'utf8').split('--> statement-breakpoint')) {
      db.exec(statement);
    }
  }
}

export interface SqliteTestDatabase extends SqlDatabase {
  raw: Database.Database;
  /** `execute` without the promise, for fixtures that seed rows synchronously. */
  runSync(query: string, values?: readonly SqlValue[]): void;
}

export function createSqliteDatabase(filename = ':memory:'): SqliteTestDatabase {
  const raw = new Database(filename);
  applyMigrations(raw);
  const prepare = (query: string, values: readonly SqlValue[]) => {
    const { sql, used } = translatePositionalParameters(query);
    const statement = raw.prepare(sql);
    return { statement, params: used.length > 0 ? [bind(used, values)] : [] };
  };
  return {
    raw,
    runSync(query, values = []) {
      const { statement, params } = prepare(query, values);
      statement.run(...params);
    },
    async select<Row>(query: string, values: readonly SqlValue[] = []) {
      const { statement, params } = prepare(query, values);
      return statement.all(...params) as Row[];
    },
    async execute(query, values = []) {
      const { statement, params } = prepare(query, values);
      const result = statement.run(...params);
      return { rowsAffected: result.changes, lastInsertId: Number(result.lastInsertRowid) };
    },
  };
}
