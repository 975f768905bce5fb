// Signing in through the browser, staying signed in across copies, and
// signing out, in the real shell against the stand-in service. The system
// browser is the opener's recording backend; the test gives the consent and
// launches the program with the deep link, which hands it to the running copy.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { consent, desktopSession, startDevService } from './devservice.mjs';
import { clickButton, waitForText } from './pageActions.mjs';
import { giveOwnRuntimeDir, makeProfile, shellBinary, startShell } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const DB = 'sqlite:vantrel-offline.db';

describe('desktop sign-in', () => {
  let service;
  before(async () => {
    service = await startDevService();
  });
  after(async () => {
    await service?.close();
  });

  function signInProfile() {
    const profile = makeProfile();
    profile.env.VANTREL_SERVICE_ORIGIN = service.url;
    profile.env.VANTREL_TEST_OPENER_LOG = join(profile.dir, 'opened.txt');
    giveOwnRuntimeDir(profile);
    return profile;
  }

  // The session entry as the shell writes it (keys in order).
  function storeSession(profile, session) {
    mkdirSync(profile.env.VANTREL_SECRET_STORE_DIR, { recursive: true, mode: 0o700 });
    writeFileSync(join(profile.env.VANTREL_SECRET_STORE_DIR, 'session'), JSON.stringify(session), { mode: 0o600 });
  }

  async function openedUrl(profile) {
    for (let waited = 0; waited < 10000; waited += 50) {
      if (existsSync(profile.env.VANTREL_TEST_OPENER_LOG)) {
        const lines = readFileSync(profile.env.VANTREL_TEST_OPENER_LOG, 'utf8').trim().split('\n');
        if (lines[0]) return lines.at(-1);
      }
      await sleep(50);
    }
    throw new Error('the browser was never asked to open a page');
  }

  // The browser's consent, then the deep link handed to the running copy.
  async function completeInBrowser(profile, username) {
    const authorize = await openedUrl(profile);
    assert.ok(authorize.startsWith(`${service.url}/desktop/authorize?`), authorize);
    const link = await consent(service, username, authorize);
    const launch = spawnSync(shellBinary, [link], { env: { ...process.env, ...profile.env }, timeout: 10000 });
    assert.equal(launch.status, 0, 'the link was handed to the running copy');
    return new URL(authorize);
  }

  const signedInHome = (shell) => shell.waitFor('document.body.innerText.includes("Welcome back, ") && !document.body.innerText.includes("Sign in to continue")', 15000);

  test('signs in through the browser with PKCE and reloads at the editor', async () => {
    const profile = signInProfile();
    const shell = await startShell({ profile });
    try {
      await clickButton(shell, 'Sign in to continue');
      const authorize = await completeInBrowser(profile, 'ada');
      await shell.waitFor('location.pathname === "/editor" && document.readyState === "complete"', 15000);

      const stored = await shell.invoke('desktop_session_get');
      assert.match(stored.value.accessToken, /^vtl_app_at_/);
      assert.match(stored.value.refreshToken, /^vtl_app_rt_/);
      assert.equal(JSON.parse(stored.value.userJson).username, 'ada');
      assert.deepEqual(await shell.invoke('desktop_pending_auth_get'), { ok: true, value: null });

      const exchanges = service.desktop.tokenRequests.filter((request) => request.grantType === 'authorization_code');
      assert.equal(exchanges.length, 1);
      const challenge = createHash('sha256').update(exchanges[0].codeVerifier).digest('base64url');
      assert.equal(challenge, authorize.searchParams.get('code_challenge'));
      assert.equal(exchanges[0].status, 200);
    } finally {
      await shell.close();
    }
  });

  test('two copies meeting an expired token refresh once and both stay signed in', async () => {
    const profile = signInProfile();
    const signedIn = await desktopSession(service, 'bob');
    storeSession(profile, signedIn);
    const first = await startShell({ profile });
    let second;
    try {
      second = await startShell({ profile });
      await signedInHome(first);
      await signedInHome(second);

      service.desktop.tokenRequests.length = 0;
      service.desktop.expireAccessTokens();
      const release = service.desktop.holdTokenAnswers();
      await Promise.all([first.execute('location.reload();'), second.execute('location.reload();')]);
      const refreshes = () => service.desktop.tokenRequests.filter((request) => request.grantType === 'refresh_token');
      for (let waited = 0; refreshes().length < 2 && waited < 15000; waited += 50) await sleep(50);
      release();

      await signedInHome(first);
      await signedInHome(second);
      const sent = refreshes();
      assert.equal(sent.length, 2);
      assert.equal(sent[0].refreshToken, signedIn.refreshToken);
      assert.deepEqual(
        sent.map((request) => [request.refreshToken, request.refreshRequestId]),
        [sent[0], sent[0]].map((request) => [request.refreshToken, request.refreshRequestId]),
      );
      assert.deepEqual(sent[1].answered, sent[0].answered);
      const stored = (await first.invoke('desktop_session_get')).value;
      assert.deepEqual(stored, { ...signedIn, ...sent[0].answered, userJson: stored.userJson });
      assert.equal('refreshRequestId' in stored, false);
    } finally {
      await second?.close({ keepProfile: true });
      await first.close();
    }
  });

  test('signing out revokes the tokens and removes the account and its rows, keeping the local library', async () => {
    const profile = signInProfile();
    const signedIn = await desktopSession(service, 'carol');
    storeSession(profile, signedIn);
    const shell = await startShell({ profile });
    try {
      await signedInHome(shell);
      await shell.invoke('plugin:sql|load', { db: DB });
      for (const account of [signedIn.accountId, 'local:v1']) {
        const inserted = await shell.invoke('plugin:sql|execute', {
          db: DB,
          query: "INSERT INTO offline_documents (account_id, doc_id, title, local_revision, base_revision) VALUES ($1, 'd1', 't', 1, 1)",
          values: [account],
        });
        assert.equal(inserted.ok, true, inserted.error);
      }
      await shell.waitFor('typeof window.__VANTREL_TEST_SIGN_OUT__ === "function"');
      const signedOut = await shell.executeAsync('const done = arguments[0]; window.__VANTREL_TEST_SIGN_OUT__().then(() => done("ok"), (e) => done(String(e)));');
      assert.equal(signedOut, 'ok');

      assert.equal(service.desktop.userForAccessToken(signedIn.accessToken), undefined);
      assert.deepEqual(await shell.invoke('desktop_session_get'), { ok: true, value: null });
      const left = await shell.invoke('plugin:sql|select', { db: DB, query: 'SELECT account_id FROM offline_documents', values: [] });
      assert.deepEqual(left.value, { columns: ['account_id'], rows: [['local:v1']] });
      await shell.execute("location.replace('/');");
      await waitForText(shell, 'Sign in to continue');
    } finally {
      await shell.close();
    }
  });

  test('a damaged saved sign-in offers a new authorization, which replaces it', async () => {
    const profile = signInProfile();
    storeSession(profile, { accessToken: 'vtl_app_at_only' });
    const shell = await startShell({ profile });
    try {
      await waitForText(shell, 'Your sign-in could not be checked');
      await waitForText(shell, 'could not access the saved sign-in');
      await clickButton(shell, 'Authorize again');
      await waitForText(shell, 'Complete authorization in your browser, then return to the app.');
      await completeInBrowser(profile, 'dave');
      await shell.waitFor('location.pathname === "/editor" && document.readyState === "complete"', 15000);
      const stored = await shell.invoke('desktop_session_get');
      assert.equal(JSON.parse(stored.value.userJson).username, 'dave');
    } finally {
      await shell.close();
    }
  });
});
