import type { SqlDatabase } from '../offline/sql';

/** Whose rows a synchronisation round works on, and where they are. */
export interface SyncContext {
  accountId: string;
  db: SqlDatabase;
}
