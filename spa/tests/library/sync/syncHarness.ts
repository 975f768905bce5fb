// A signed-in shell stand-in against the stand-in service, a fresh account and
// offline database per test, and a record of the published summaries.
import { afterEach, beforeEach } from 'vitest';
import { setSessionAccountReader } from '../../../src/library/offline/account';
import { setOfflineDatabaseLoader } from '../../../src/library/offline/database';
import { leaveDesktopLocalMode } from '../../../src/library/localMode/localMode';
import { desktopSyncEventName, resetDesktopSyncEngine, type SyncSummary } from '../../../src/library/sync/engine';
import type { DevService } from '../../../../devservice/src/server';
import { useServiceAndShell } from '../../accounts/serviceFixture';
import type { FakeShell } from '../../accounts/fakeShellSession';
import { createSqliteDatabase, type SqliteTestDatabase } from '../sqliteDatabase';

export interface SyncWorld {
  service: DevService;
  shell: FakeShell;
  db: SqliteTestDatabase;
  /** The signed-in account (the service user's id). */
  account: string;
  summaries: SyncSummary[];
  /** "METHOD /path" of every request the service received since the test began. */
  requests(): string[];
  /** The same without the pull's two list requests, which every full round ends with. */
  pushRequests(): string[];
}

let users = 0;

export function useSyncWorld(): SyncWorld {
  const context = useServiceAndShell();
  const world = { summaries: [] as SyncSummary[] } as SyncWorld;
  const record = (event: Event) => world.summaries.push((event as CustomEvent<SyncSummary>).detail);
  beforeEach(async () => {
    world.service = context.fixture.service;
    world.shell = context.shell;
    const username = `writer${++users}`;
    const user = world.service.store.createUser({ username, email: `${username}@example.test`, password: 'correct horse' });
    world.shell.credentials.session = await context.fixture.signIn(username);
    world.account = user.id;
    world.db = createSqliteDatabase();
    setOfflineDatabaseLoader(async () => world.db);
    setSessionAccountReader(async () => user.id);
    leaveDesktopLocalMode();
    resetDesktopSyncEngine();
    world.summaries.length = 0;
    world.service.requests.length = 0;
    world.service.faults.length = 0;
    window.addEventListener(desktopSyncEventName(), record);
  });
  afterEach(() => {
    window.removeEventListener(desktopSyncEventName(), record);
    resetDesktopSyncEngine();
  });
  world.requests = () => world.service.requests.map((request) => `${request.method} ${request.path}`);
  world.pushRequests = () => world.requests().filter((request) => request !== 'GET /api/documents' && request !== 'GET /api/folders');
  return world;
}
