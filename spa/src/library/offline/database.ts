import { invoke } from '../../frame/desktop';
import { loadPluginDatabase, type SqlDatabase } from './sql';

export type DatabaseLoader = () => Promise<SqlDatabase>;

let loader: DatabaseLoader = () => loadPluginDatabase(invoke);
let loaded: Promise<SqlDatabase> | undefined;

/**
 * The first call loads the database; its outcome, a handle or a failure, is
 * kept for the life of the page so a failed load is not retried mid-session
 * with half the store thinking it has a database.
 */
export function openOfflineDatabase(): Promise<SqlDatabase> {
  loaded ??= loader();
  return loaded;
}

/** Replaces how the database is loaded (tests and benchmarks use a local SQLite) and forgets the kept outcome. */
export function setOfflineDatabaseLoader(next: DatabaseLoader): void {
  loader = next;
  loaded = undefined;
}
