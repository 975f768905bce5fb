// The one door through which the page's offline store reaches SQLite. In the
// shell it is the SQL plug-in; page tests put a real SQLite behind the same
// shape. Statements use "$1", "$2", … and may repeat or reorder them.

export type SqlValue = string | number | boolean | null;

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number | null;
}

export interface SqlDatabase {
  select<Row>(query: string, values?: readonly SqlValue[]): Promise<Row[]>;
  execute(query: string, values?: readonly SqlValue[]): Promise<ExecuteResult>;
}

export type ShellInvoke = <T>(cmd: string, args?: unknown) => Promise<T>;

export const OFFLINE_DATABASE_URL = 'sqlite:vantrel-offline.db';

/** Loads the database through the shell's SQL plug-in and wraps its handle. */
export async function loadPluginDatabase(invoke: ShellInvoke, url = OFFLINE_DATABASE_URL): Promise<SqlDatabase> {
  const db = await invoke<string>('plugin:sql|load', { db: url });
  return {
    select: <Row>(query: string, values: readonly SqlValue[] = []) =>
      invoke<Row[]>('plugin:sql|select', { db, query, values }),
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
