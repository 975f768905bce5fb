// Entry points of the synchronisation engine that the offline store calls.
// The engine itself (push, pull, timers, start-up gate) is not built yet:
// until it is, these only record what was asked of them so the store's own
// behaviour can be observed, and the service-bound request refuses.
import { openOfflineDatabase } from '../offline/database';
import { RemoteRequestError } from './remoteRequestError';

export interface SyncSummary {
  state: 'idle' | 'syncing' | 'offline' | 'error';
  pending: number;
  conflicts: number;
  lastSyncedAt: string | null;
  message?: string;
  partial?: boolean;
}

export interface SyncNowOptions {
  force?: boolean;
  pullOnly?: boolean;
  strictPull?: boolean;
  silent?: boolean;
  background?: boolean;
  onlyIfPending?: boolean;
}

export interface RequestOptions {
  method?: string;
  body?: unknown;
}

export type SyncEntryCall =
  | { entry: 'scheduleDesktopSync'; delayMs: number }
  | { entry: 'noteDocumentContentEdit' }
  | { entry: 'ensureStartupSync'; accountId: string }
  | { entry: 'syncDesktopNow'; options: SyncNowOptions }
  | { entry: 'requestJson'; path: string; options: RequestOptions };

const calls: SyncEntryCall[] = [];

/** What the store asked of the engine since the last call; clears the record. */
export function takeSyncEntryCalls(): SyncEntryCall[] {
  return calls.splice(0, calls.length);
}

export const STRUCTURAL_SYNC_DELAY_MS = 1500;

export function scheduleDesktopSync(delayMs = STRUCTURAL_SYNC_DELAY_MS): void {
  calls.push({ entry: 'scheduleDesktopSync', delayMs });
}

export function noteDocumentContentEdit(): void {
  calls.push({ entry: 'noteDocumentContentEdit' });
}

/** The gate the document and folder lists wait for: the account's first synchronisation. */
export async function ensureStartupSync(accountId: string): Promise<void> {
  calls.push({ entry: 'ensureStartupSync', accountId });
}

export async function syncDesktopNow(options: SyncNowOptions = {}): Promise<SyncSummary> {
  calls.push({ entry: 'syncDesktopNow', options });
  return { state: 'idle', pending: 0, conflicts: 0, lastSyncedAt: null };
}

export type RemoteRequester = (path: string, options: RequestOptions) => Promise<unknown>;

let remoteRequester: RemoteRequester = async () => {
  throw new RemoteRequestError(503, 'desktop_sync_unavailable');
};

/** Lets tests stand in for the service until the engine's own request function lands. */
export function setRemoteRequester(requester: RemoteRequester): void {
  remoteRequester = requester;
}

export async function requestJson<T>(path: string, options: RequestOptions = {}): Promise<T> {
  calls.push({ entry: 'requestJson', path, options });
  return (await remoteRequester(path, options)) as T;
}

// Deleted in this order: documents first, so nothing lists a document whose
// folder is already gone.
const ACCOUNT_TABLES = ['offline_documents', 'offline_folders', 'offline_meta', 'offline_images'] as const;

/** Sign-out: the account's offline rows go; the local library and other accounts stay. */
export async function clearDesktopOfflineAccount(accountId: string): Promise<void> {
  const db = await openOfflineDatabase();
  for (const table of ACCOUNT_TABLES) await db.execute(`DELETE FROM ${table} WHERE account_id = $1`, [accountId]);
}
