// The one door through which the page's offline store reaches SQLite. In the
// shell it is the SQL plug-in; page tests put a real SQLite behind the same
// shape. Statements use "$1", "$2", … and may repeat or reorder them.

/** Bytes bind as a blob; in the shell they travel raw rather than inside the call's JSON. */
export type SqlValue = string | number | boolean | null | Uint8Array;

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number | null;
}

export interface SqlDatabase {
  select<Row>(query: string, values?: readonly SqlValue[]): Promise<Row[]>;
  execute(query: string, values?: readonly SqlValue[]): Promise<ExecuteResult>;
}

/**
 * A long text as its UTF-8 bytes, so that in the shell it is not escaped into
 * and parsed out of the call's JSON; the statement stores it with
 * CAST($n AS TEXT).
 */
export function textAsBytes(text: string): Uint8Array {
  return new TextEncoder().encode(text);
}

export type ShellInvoke = <T>(cmd: string, args?: unknown) => Promise<T>;

export const OFFLINE_DATABASE_URL = 'sqlite:vantrel-offline.db';

/**
 * The plug-in's select answer: column names once, then each row's values in
 * column order; a blob value comes as `{ base64 }`.
 */
export interface SelectAnswer {
  columns: string[];
  rows: unknown[][];
}

function blobBytes(base64: string): Uint8Array {
  const raw = atob(base64);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i += 1) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

/** One object per row, keyed by column name (a later column of the same name wins, as in SQLite's own rows). */
export function rowsFromAnswer<Row>(answer: SelectAnswer): Row[] {
  const { columns, rows } = answer;
  return rows.map((values) => {
    const row: Record<string, unknown> = {};
    for (let i = 0; i < columns.length; i += 1) {
      const value = values[i];
      row[columns[i]] =
        value !== null && typeof value === 'object' ? blobBytes((value as { base64: string }).base64) : value;
    }
    return row as Row;
  });
}

/** Loads the database through the shell's SQL plug-in and wraps its handle. */
export async function loadPluginDatabase(invoke: ShellInvoke, url = OFFLINE_DATABASE_URL): Promise<SqlDatabase> {
  const db = await invoke<string>('plugin:sql|load', { db: url });
  return {
    select: async <Row>(query: string, values: readonly SqlValue[] = []) =>
      rowsFromAnswer<Row>(await invoke<SelectAnswer>('plugin:sql|select', { db, query, values })),
    async execute(query, values = []) {
      const [rowsAffected, lastInsertId] = await invoke<[number, number | null]>('plugin:sql|execute', {
        db,
        query,
        values,
      });
      return { rowsAffected, lastInsertId };
    },
  };
}
