// The offline store's main operations as scenarios that run against any
// SqlDatabase: better-sqlite3 in the page tests, the shell's SQL plug-in (an
// older SQLite, values carried as JSON, one statement per call) in the shell
// end-to-end test. Both must give the same answers and leave the same rows.
// Each scenario works inside its own account, so they can share one database.
import { setSessionAccountReader } from '../../src/library/offline/account';
import type { SqlDatabase } from '../../src/library/offline/sql';
import { leaveDesktopLocalMode } from '../../src/library/localMode/localMode';
import { resetDesktopSyncEngine } from '../../src/library/sync/engine';
import { documents, editorTabs, otherOperations, reorder, search } from './documentScenarios';
import { folders, trash } from './folderScenarios';
import { localLibrary } from './localLibraryScenario';

export interface StoreScenario {
  name: string;
  run(db: SqlDatabase, account: string): Promise<void>;
}

/** Signs `account` in (local mode left) and runs the scenario. */
export async function runStoreScenario(scenario: StoreScenario, db: SqlDatabase, account: string): Promise<void> {
  setSessionAccountReader(async () => account);
  leaveDesktopLocalMode();
  resetDesktopSyncEngine();
  try {
    await scenario.run(db, account);
  } finally {
    leaveDesktopLocalMode();
  }
}

export const STORE_SCENARIOS: readonly StoreScenario[] = [
  documents,
  folders,
  reorder,
  trash,
  search,
  editorTabs,
  otherOperations,
  localLibrary,
];
