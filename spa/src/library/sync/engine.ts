// The synchronisation engine: local writes arm it, it waits for a quiet
// moment, has the open editors flush, pushes folders then documents, pulls,
// and publishes a summary. One run at a time per page.
import { prepareDesktopSync } from '../../frame/ui/desktopPreparation';
import { clearImageCacheFull } from '../images/imageCache';
import { runImageMaintenance } from '../images/maintenance';
import { isLocalModeAccount, resolveOfflineAccount } from '../offline/account';
import { openOfflineDatabase } from '../offline/database';
import { codedError } from '../offline/errors';
import { isDesktopLocalModeSelected } from '../localMode/localMode';
import { pullRemoteSnapshot } from './pull';
import { pushDocuments } from './pushDocuments';
import { pushFolders } from './pushFolders';
import { RemoteRequestError, remoteFailureCode } from './remoteRequestError';
import {
  computeSyncSummary,
  IDLE_SUMMARY,
  LAST_SYNCED_AT_KEY,
  publishSyncSummary,
  type RunOutcome,
  type SyncSummary,
} from './summary';
import type { SyncContext } from './syncContext';

export { requestJson, type RequestOptions } from './requestJson';
export { desktopSyncEventName, type SyncSummary } from './summary';

export interface SyncNowOptions {
  force?: boolean;
  pullOnly?: boolean;
  strictPull?: boolean;
  silent?: boolean;
  background?: boolean;
  onlyIfPending?: boolean;
}

export const DESKTOP_DOCUMENT_SYNC_IDLE_MS = 20000;
export const STRUCTURAL_SYNC_DELAY_MS = 1500;
const PULL_CHECK_INTERVAL_MS = 1000;

interface StartupEntry {
  ready: Promise<void>;
  needsRetry: boolean;
}

let inFlight: Promise<SyncSummary> | null = null;
let queuedPush: SyncNowOptions | null = null;
let queuedPull: SyncNowOptions | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
let scheduledDelay = 0;
let timerFiredDuringRun = false;
let lastContentEditAt = 0;
const startupEntries = new Map<string, StartupEntry>();
const runStartedAt = new Map<string, number>();

function isOffline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

function cancelTimer(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

export function scheduleDesktopSync(delayMs = STRUCTURAL_SYNC_DELAY_MS): void {
  cancelTimer();
  scheduledDelay = delayMs;
  timer = setTimeout(() => {
    timer = null;
    if (inFlight) {
      timerFiredDuringRun = true;
      return;
    }
    syncDesktopNow({ onlyIfPending: true }).catch((failure: unknown) => {
      console.warn('Desktop synchronization failed', failure);
    });
  }, delayMs);
}

export function noteDocumentContentEdit(): void {
  lastContentEditAt = Date.now();
  scheduleDesktopSync(DESKTOP_DOCUMENT_SYNC_IDLE_MS);
}

function remainingSyncIdleMs(): number {
  if (lastContentEditAt === 0) return 0;
  return Math.max(0, DESKTOP_DOCUMENT_SYNC_IDLE_MS - (Date.now() - lastContentEditAt));
}

async function summaryFor(accountId: string, state: SyncSummary['state'], outcome?: RunOutcome): Promise<SyncSummary> {
  return computeSyncSummary(await openOfflineDatabase(), accountId, state, outcome);
}

export async function desktopSyncSummary(): Promise<SyncSummary> {
  if (isDesktopLocalModeSelected()) return { ...IDLE_SUMMARY };
  const accountId = await resolveOfflineAccount();
  if (isLocalModeAccount(accountId)) return { ...IDLE_SUMMARY };
  const summary = await summaryFor(accountId, 'idle');
  if (summary.message !== undefined) summary.state = 'error';
  return summary;
}

export async function desktopReportSyncError(code: string): Promise<void> {
  const accountId = await resolveOfflineAccount();
  if (isLocalModeAccount(accountId)) return;
  publishSyncSummary(await summaryFor(accountId, 'error', { message: code }));
}

async function recordSyncSuccess(accountId: string): Promise<void> {
  const now = new Date().toISOString();
  const db = await openOfflineDatabase();
  await db.execute(
    `INSERT INTO offline_meta (account_id, key, value) VALUES ($1, $2, $3)
     ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value`,
    [accountId, LAST_SYNCED_AT_KEY, now],
  );
  runStartedAt.set(accountId, Date.now());
  const entry = startupEntries.get(accountId);
  if (entry) entry.needsRetry = false;
}

async function runSyncRound(ctx: SyncContext): Promise<RunOutcome & { state: 'idle' | 'error' }> {
  const codes = [...(await pushFolders(ctx)), ...(await pushDocuments(ctx))];
  await pullRemoteSnapshot(ctx.accountId, { readOnly: false, onChange: () => undefined });
  try {
    await runImageMaintenance(ctx.accountId);
  } catch {
    console.warn('Desktop image maintenance state could not be saved');
  }
  if (codes.length === 0) {
    await recordSyncSuccess(ctx.accountId);
    return { state: 'idle' };
  }
  return { state: 'error', message: codes[0], partial: true };
}

function failureMessage(failure: unknown): string {
  if (failure instanceof RemoteRequestError) return remoteFailureCode(failure);
  if (failure instanceof Error && failure.message) return failure.message;
  return 'desktop_sync_failed';
}

async function pullOnlySync(accountId: string, strict: boolean): Promise<SyncSummary> {
  if (isOffline()) {
    if (strict) throw codedError('offline');
    return desktopSyncSummary();
  }
  runStartedAt.set(accountId, Date.now());
  let changed = false;
  try {
    await pullRemoteSnapshot(accountId, { readOnly: true, onChange: () => (changed = true) });
    if (changed) await recordSyncSuccess(accountId);
    const entry = startupEntries.get(accountId);
    if (entry) entry.needsRetry = false;
  } catch (failure) {
    if (strict) throw failure;
  }
  const summary = await desktopSyncSummary();
  if (changed) publishSyncSummary(summary);
  return summary;
}

async function runSyncRequest(options: SyncNowOptions): Promise<SyncSummary> {
  const accountId = await resolveOfflineAccount();
  if (isLocalModeAccount(accountId)) return { ...IDLE_SUMMARY };
  if (options.pullOnly) return pullOnlySync(accountId, Boolean(options.strictPull));
  if (!(await prepareDesktopSync())) {
    const summary = await summaryFor(accountId, 'error', { message: 'document_save_pending' });
    publishSyncSummary(summary);
    return summary;
  }
  const remaining = remainingSyncIdleMs();
  if (!options.force && remaining > 0) {
    scheduleDesktopSync(remaining);
    return desktopSyncSummary();
  }
  if (options.onlyIfPending) {
    const current = await desktopSyncSummary();
    if (current.pending === 0) return current;
  }
  if (isOffline()) {
    const summary = await summaryFor(accountId, 'offline');
    publishSyncSummary(summary);
    return summary;
  }

  const quiet = Boolean(options.silent || options.background);
  const start = await summaryFor(accountId, 'syncing');
  runStartedAt.set(accountId, Date.now());
  if (!quiet) publishSyncSummary(start);
  try {
    const outcome = await runSyncRound({ accountId, db: await openOfflineDatabase() });
    const summary = await summaryFor(accountId, outcome.state, outcome);
    publishSyncSummary(summary);
    return summary;
  } catch (failure) {
    const summary = await summaryFor(accountId, isOffline() ? 'offline' : 'error', { message: failureMessage(failure) });
    if (!(options.background && start.pending === 0 && summary.pending === 0)) publishSyncSummary(summary);
    return summary;
  }
}

function takeQueuedRequest(): SyncNowOptions | null {
  const next = queuedPush ?? queuedPull;
  if (next === queuedPush) queuedPush = null;
  else queuedPull = null;
  return next;
}

async function runWithFollowUps(first: SyncNowOptions): Promise<SyncSummary> {
  let last: SyncSummary | undefined;
  let failed = false;
  let firstFailure: unknown;
  for (let next: SyncNowOptions | null = first; next; next = takeQueuedRequest()) {
    try {
      last = await runSyncRequest(next);
    } catch (failure) {
      if (!failed) firstFailure = failure;
      failed = true;
    }
  }
  if (failed) throw firstFailure;
  if (!last) throw codedError('desktop_sync_failed');
  return last;
}

export async function syncDesktopNow(options: SyncNowOptions = {}): Promise<SyncSummary> {
  if (isDesktopLocalModeSelected()) return { ...IDLE_SUMMARY };
  if (inFlight) {
    if (options.force && options.pullOnly) {
      queuedPull = { ...options, strictPull: Boolean(options.strictPull || queuedPull?.strictPull) };
    } else if (options.force) {
      queuedPush = options;
    }
    return inFlight;
  }
  const remaining = remainingSyncIdleMs();
  if (!options.force && !options.pullOnly && remaining > 0) {
    scheduleDesktopSync(remaining);
    return desktopSyncSummary();
  }
  const run = runWithFollowUps(options).finally(() => {
    inFlight = null;
    queuedPush = null;
    queuedPull = null;
    if (timerFiredDuringRun) {
      timerFiredDuringRun = false;
      scheduleDesktopSync(0);
    }
  });
  inFlight = run;
  return run;
}

/** The account's first synchronisation; the document and folder lists wait for it while the account has no rows. */
export function ensureStartupSync(accountId: string, retryFailed = false): Promise<void> {
  if (isLocalModeAccount(accountId) || isOffline()) return Promise.resolve();
  const existing = startupEntries.get(accountId);
  if (existing && !(retryFailed && existing.needsRetry)) return existing.ready;
  const entry: StartupEntry = { ready: Promise.resolve(), needsRetry: false };
  entry.ready = (async () => {
    const db = await openOfflineDatabase();
    const [{ n }] = await db.select<{ n: number }>('SELECT COUNT(*) AS n FROM offline_documents WHERE account_id = $1', [accountId]);
    const hasRows = Number(n) > 0;
    const first = syncDesktopNow({ background: hasRows }).then(
      (summary) => {
        entry.needsRetry = summary.state === 'error' || summary.state === 'offline';
      },
      (failure: unknown) => {
        entry.needsRetry = true;
        console.warn('Desktop startup synchronization failed', failure);
      },
    );
    if (!hasRows) await first;
  })();
  entry.ready.catch(() => {
    entry.needsRetry = true;
  });
  startupEntries.set(accountId, entry);
  return entry.ready;
}

export async function desktopInitializeSync(options: { retryFailed?: boolean } = {}): Promise<void> {
  await ensureStartupSync(await resolveOfflineAccount(), Boolean(options.retryFailed));
}

/** A pull-only check, at most once a second per account. */
export async function desktopCheckRemoteUpdates(): Promise<void> {
  if (isDesktopLocalModeSelected() || isOffline()) return;
  const accountId = await resolveOfflineAccount();
  if (Date.now() - (runStartedAt.get(accountId) ?? -Infinity) < PULL_CHECK_INTERVAL_MS) return;
  await syncDesktopNow({ pullOnly: true, background: true });
}

// Deleted in this order: documents first, so nothing lists a document whose
// folder is already gone.
const ACCOUNT_TABLES = ['offline_documents', 'offline_folders', 'offline_meta', 'offline_images'] as const;

/** Sign-out: once the account's synchronisation has stopped, its offline rows go; other accounts stay. */
export async function clearDesktopOfflineAccount(accountId: string): Promise<void> {
  await startupEntries.get(accountId)?.ready.catch(() => undefined);
  cancelTimer();
  timerFiredDuringRun = false;
  queuedPush = null;
  queuedPull = null;
  await inFlight?.catch(() => undefined);
  cancelTimer();
  timerFiredDuringRun = false;
  lastContentEditAt = 0;
  const db = await openOfflineDatabase();
  for (const table of ACCOUNT_TABLES) await db.execute(`DELETE FROM ${table} WHERE account_id = $1`, [accountId]);
  runStartedAt.delete(accountId);
  startupEntries.delete(accountId);
  clearImageCacheFull(accountId);
}

/** Forgets every timer, request and per-account entry; tests start each case from a quiet engine. */
export function resetDesktopSyncEngine(): void {
  cancelTimer();
  inFlight = null;
  queuedPush = null;
  queuedPull = null;
  timerFiredDuringRun = false;
  lastContentEditAt = 0;
  startupEntries.clear();
  runStartedAt.clear();
}

/** The delay the armed timer was set with, or null when none is armed. */
export function scheduledDesktopSyncDelay(): number | null {
  return timer === null ? null : scheduledDelay;
}
