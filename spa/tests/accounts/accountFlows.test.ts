import { describe, expect, it } from 'vitest';

import { runLockLocalMode, runSignOut, runUseAccount, type AccountFlowDeps, type SyncCounts } from '../../src/accounts/accountFlows';

interface Setup {
  desktop?: boolean;
  flush?: boolean | 'throws';
  summary?: SyncCounts | 'throws';
  confirm?: boolean;
  signOutFails?: boolean;
  authorizationFails?: boolean;
}

/** Collaborators that record what the flow asked of them, in order. */
function harness(setup: Setup = {}) {
  const steps: string[] = [];
  const questions: string[] = [];
  const deps: AccountFlowDeps = {
    desktop: setup.desktop ?? true,
    texts: {
      logoutSaveFailed: 'The current edits could not be saved locally.',
      logoutWarning: 'This device has {pending} unsynced changes, including {conflicts} conflicts.',
    },
    prepareLogout: async () => {
      steps.push('flush');
      if (setup.flush === 'throws') throw new Error('editor gone');
      return setup.flush ?? true;
    },
    readSyncSummary: async () => {
      steps.push('summary');
      if (setup.summary === 'throws') throw new Error('store closed');
      return setup.summary ?? { pending: 0, conflicts: 0 };
    },
    confirm: async (message) => {
      questions.push(message);
      return setup.confirm ?? false;
    },
    signOut: async () => {
      steps.push('signOut');
      if (setup.signOutFails) throw new Error('desktop_credential_store_unavailable');
    },
    selectLockedLocalMode: () => steps.push('selectLockedLocalMode'),
    lockLocalMode: () => steps.push('lockLocalMode'),
    leaveLocalMode: () => steps.push('leaveLocalMode'),
    dropCachedQueries: () => steps.push('dropCachedQueries'),
    clearSessionUser: () => steps.push('clearSessionUser'),
    navigateHome: () => steps.push('navigateHome'),
    beginAuthorization: async () => {
      steps.push('beginAuthorization');
      if (setup.authorizationFails) throw new Error('no browser');
    },
    failureText: (failure) => `failed: ${(failure as Error).message}`,
  };
  return { deps, steps, questions };
}

const saveFailed = { status: 'failed', message: 'The current edits could not be saved locally.' };

describe('sign-out', () => {
  it.each<[string, Setup, object, string[]]>([
    ['a flush fails', { flush: false }, saveFailed, ['flush']],
    ['a flush throws', { flush: 'throws' }, saveFailed, ['flush']],
    ['the summary cannot be read', { summary: 'throws' }, saveFailed, ['flush', 'summary']],
    ['unsynced work and the user cancels', { summary: { pending: 3, conflicts: 1 } }, { status: 'cancelled' }, ['flush', 'summary']],
    ['nothing unsynced', {}, { status: 'done' }, ['flush', 'summary', 'signOut', 'dropCachedQueries', 'navigateHome']],
    [
      'unsynced work confirmed',
      { summary: { pending: 0, conflicts: 2 }, confirm: true },
      { status: 'done' },
      ['flush', 'summary', 'signOut', 'dropCachedQueries', 'navigateHome'],
    ],
    [
      'the shell logout fails after its clean-up',
      { signOutFails: true },
      { status: 'failed', message: 'failed: desktop_credential_store_unavailable' },
      ['flush', 'summary', 'signOut'],
    ],
    ['in a browser, no flush and no summary', { desktop: false }, { status: 'done' }, ['signOut', 'dropCachedQueries', 'navigateHome']],
  ])('%s', async (_name, setup, outcome, steps) => {
    const run = harness(setup);
    expect(await runSignOut(run.deps)).toEqual(outcome);
    expect(run.steps).toEqual(steps);
  });

  it('asks with both counts and signs nothing out without a yes', async () => {
    const run = harness({ summary: { pending: 3, conflicts: 1 } });
    await runSignOut(run.deps);
    expect(run.questions).toEqual(['This device has 3 unsynced changes, including 1 conflicts.']);
    expect(run.steps).not.toContain('signOut');
  });

  it('switching to local mode selects the locked library only after a successful sign-out', async () => {
    const ok = harness();
    await runSignOut(ok.deps, { enterLocalMode: true });
    expect(ok.steps).toEqual(['flush', 'summary', 'signOut', 'selectLockedLocalMode', 'dropCachedQueries', 'navigateHome']);

    const failing = harness({ signOutFails: true });
    expect((await runSignOut(failing.deps, { enterLocalMode: true })).status).toBe('failed');
    expect(failing.steps).not.toContain('selectLockedLocalMode');
  });
});

describe('lock and use an account', () => {
  it('lock forgets the key, empties the caches and shows the signed-out state', async () => {
    const run = harness();
    expect(await runLockLocalMode(run.deps)).toEqual({ status: 'done' });
    expect(run.steps).toEqual(['flush', 'lockLocalMode', 'dropCachedQueries', 'clearSessionUser', 'navigateHome']);
  });

  it('use an account leaves local mode before opening the browser, and a failed opening still ends done', async () => {
    const run = harness({ authorizationFails: true });
    expect(await runUseAccount(run.deps)).toEqual({ status: 'done' });
    expect(run.steps).toEqual(['flush', 'leaveLocalMode', 'dropCachedQueries', 'clearSessionUser', 'navigateHome', 'beginAuthorization']);
  });

  it.each([
    ['lock', runLockLocalMode],
    ['use an account', runUseAccount],
  ])('%s stops when the edits cannot be saved', async (_name, flow) => {
    const run = harness({ flush: false });
    expect(await flow(run.deps)).toEqual(saveFailed);
    expect(run.steps).toEqual(['flush']);
  });
});
