// The sign-in screen's local-mode card in the real shell: setting up and
// unlocking the encrypted local library, and sign-in links being ignored
// meanwhile.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';


import { after, before, describe, test } from 'node:test';

import { clickButton, typeInto, waitForText } from './pageActions.mjs';
import { giveOwnRuntimeDir, makeProfile, shellBinary, startShell } from './webdriver.mjs';

const PASSWORD = 'input[name="local-mode-password"]';
const CONFIRMATION = 'input[name="local-mode-password-confirmation"]';

describe('local mode from the sign-in screen', () => {
  let shell;
  let profile;
  before(async () => {
    profile = makeProfile();
    giveOwnRuntimeDir(profile);
    shell = await startShell({ profile });
  });
  after(async () => {
    await shell?.close();
  });

  test('sets up with 8 characters, refuses 7, and unlocks after a reload only with the right password', async () => {
    await waitForText(shell, 'Sign in to continue');
    await waitForText(shell, 'This password cannot be recovered.');

    await typeInto(shell, PASSWORD, 'seven77');
    await typeInto(shell, CONFIRMATION, 'seven77');
    await clickButton(shell, 'Set up local mode');
    await waitForText(shell, 'The password must be at least 8 characters long.');

    await typeInto(shell, PASSWORD, 'eight888');
    await typeInto(shell, CONFIRMATION, 'eight888');
    await clickButton(shell, 'Set up local mode');
    await shell.waitFor('!document.body.innerText.includes("Sign in to continue")', 15000);

    await shell.execute('location.reload();');
    await shell.waitFor('window.__VANTREL_IPC__ !== undefined && document.readyState === "complete"');
    await waitForText(shell, 'Unlock local library');

    // A sign-in link arriving now is ignored: no event, nothing read.
    await shell.execute(`
      window.__authEvents = [];
      for (const name of ['vantrel:desktop-auth-error', 'vantrel:desktop-auth-stale', 'vantrel:desktop-authenticated'])
        window.addEventListener(name, () => window.__authEvents.push(name));`);
    assert.deepEqual(await shell.invoke('desktop_pending_auth_store', { pending: { state: 's1', codeVerifier: 'v', createdAt: Date.now() } }), { ok: true, value: null });
    const launch = spawnSync(shellBinary, ['vantrel://auth?code=c1&state=s1'], { env: { ...process.env, ...profile.env }, timeout: 10000 });
    assert.equal(launch.status, 0);

    await typeInto(shell, PASSWORD, 'wrong-password');
    await clickButton(shell, 'Unlock local library');
    await waitForText(shell, 'The password is incorrect.');

    await typeInto(shell, PASSWORD, 'eight888');
    await clickButton(shell, 'Unlock local library');
    await shell.waitFor('!document.body.innerText.includes("Sign in to continue")', 15000);

    assert.deepEqual(await shell.execute('return window.__authEvents;'), []);
    const pending = await shell.invoke('desktop_pending_auth_get');
    assert.equal(pending.value?.state, 's1');
    assert.deepEqual(await shell.invoke('desktop_session_get'), { ok: true, value: null });
  });
});
