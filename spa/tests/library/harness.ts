// Puts the offline store on a fresh SQLite with a chosen account.
import { setSessionAccountReader } from '../../src/library/offline/account';
import { setOfflineDatabaseLoader } from '../../src/library/offline/database';
import { leaveDesktopLocalMode } from '../../src/library/localMode/localMode';
import { resetDesktopSyncEngine } from '../../src/library/sync/engine';
import { createSqliteDatabase, type SqliteTestDatabase } from './sqliteDatabase';

export const ACCOUNT = 'user-1';

export function useStore(filename?: string): SqliteTestDatabase {
  const db = createSqliteDatabase(filename);
  setOfflineDatabaseLoader(async () => db);
  setSessionAccountReader(async () => ACCOUNT);
  leaveDesktopLocalMode();
  resetDesktopSyncEngine();
  return db;
}

export function row<T = Record<string, unknown>>(db: SqliteTestDatabase, sql: string, ...params: unknown[]): T {
  return db.raw.prepare(sql).get(...params) as T;
}

export function rows<T = Record<string, unknown>>(db: SqliteTestDatabase, sql: string, ...params: unknown[]): T[] {
  return db.raw.prepare(sql).all(...params) as T[];
}
