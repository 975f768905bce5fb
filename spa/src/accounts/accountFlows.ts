// Leaving an account or the local library: sign out, switch to local mode,
// lock it, or move from it to an account. Unsaved or unsynced writing is never
// dropped without the user's yes. The steps are plain functions over their
// collaborators so each order of events can be followed (and tested) as is.

import { formatMessage } from '../frame/i18n/formatMessage';

export interface SyncCounts {
  pending: number;
  conflicts: number;
}

export interface AccountFlowTexts {
  logoutSaveFailed: string;
  logoutWarning: string;
}

export interface AccountFlowDeps {
  /** Running in the shell: flushes, the sync check and the local clean-up apply. */
  desktop: boolean;
  texts: AccountFlowTexts;
  /** The open editors' flushes; true when every one succeeded. */
  prepareLogout(): Promise<boolean>;
  readSyncSummary(): Promise<SyncCounts>;
  confirm(message: string): Promise<boolean>;
  /** Signs out; in the shell the clean-up has run even when this throws. */
  signOut(): Promise<void>;
  /** Selects local mode without its key: the next screen asks for the password. */
  selectLockedLocalMode(): void;
  lockLocalMode(): void;
  leaveLocalMode(): void;
  /** Drops every cached query but the session. */
  dropCachedQueries(): void;
  /** Shows the signed-out state at once. */
  clearSessionUser(): void;
  navigateHome(): void;
  beginAuthorization(): Promise<void>;
  /** The text for a failed sign-out. */
  failureText(failure: unknown): string;
}

export type AccountFlowOutcome = { status: 'done' } | { status: 'cancelled' } | { status: 'failed'; message: string };

const DONE: AccountFlowOutcome = { status: 'done' };
const CANCELLED: AccountFlowOutcome = { status: 'cancelled' };

function failed(message: string): AccountFlowOutcome {
  return { status: 'failed', message };
}

async function flushed(deps: AccountFlowDeps): Promise<boolean> {
  try {
    return (await deps.prepareLogout()) === true;
  } catch {
    return false;
  }
}

/** In the shell: the edits are flushed and the user agreed to lose what has not synced. */
async function readyToDropLocalContent(deps: AccountFlowDeps): Promise<AccountFlowOutcome | null> {
  if (!(await flushed(deps))) return failed(deps.texts.logoutSaveFailed);
  let summary: SyncCounts;
  try {
    summary = await deps.readSyncSummary();
  } catch {
    return failed(deps.texts.logoutSaveFailed);
  }
  if (summary.pending > 0 || summary.conflicts > 0) {
    const question = formatMessage(deps.texts.logoutWarning, { pending: summary.pending, conflicts: summary.conflicts });
    if (!(await deps.confirm(question))) return CANCELLED;
  }
  return null;
}

/** Log out, or (with `enterLocalMode`) log out and switch to the locked local library. */
export async function runSignOut(deps: AccountFlowDeps, options: { enterLocalMode?: boolean } = {}): Promise<AccountFlowOutcome> {
  if (deps.desktop) {
    const stop = await readyToDropLocalContent(deps);
    if (stop) return stop;
  }
  try {
    await deps.signOut();
  } catch (failure) {
    return failed(deps.failureText(failure));
  }
  if (options.enterLocalMode) deps.selectLockedLocalMode();
  deps.dropCachedQueries();
  deps.navigateHome();
  return DONE;
}

/** Forgets the local library's key; the unlock screen follows. */
export async function runLockLocalMode(deps: AccountFlowDeps): Promise<AccountFlowOutcome> {
  if (!(await flushed(deps))) return failed(deps.texts.logoutSaveFailed);
  deps.lockLocalMode();
  deps.dropCachedQueries();
  deps.clearSessionUser();
  deps.navigateHome();
  return DONE;
}

/** Leaves local mode and starts signing in with an account in the browser. */
export async function runUseAccount(deps: AccountFlowDeps): Promise<AccountFlowOutcome> {
  if (!(await flushed(deps))) return failed(deps.texts.logoutSaveFailed);
  deps.leaveLocalMode();
  deps.dropCachedQueries();
  deps.clearSessionUser();
  deps.navigateHome();
  // The sign-in screen offers the same button again should the browser not open.
  await deps.beginAuthorization().catch(() => undefined);
  return DONE;
}
