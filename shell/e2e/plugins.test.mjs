// The shell's plug-ins and native menu as the page sees them, in the real
// shell under WebKitWebDriver. Dialogs answer from a script and opened URLs
// are recorded (development-build test backends); the menu bar is reached
// through the development builds' automation hook.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { giveOwnRuntimeDir, makeProfile, shellBinary, startShell } from './webdriver.mjs';

describe('shell plug-ins and the native menu', () => {
  let shell;
  let openerLog;
  let profileEnv;
  before(async () => {
    const profile = makeProfile();
    openerLog = join(profile.dir, 'opened.txt');
    // A runtime directory of its own, so links reach this copy only.
    giveOwnRuntimeDir(profile);
    profileEnv = profile.env;
    // In order: the message box test (its alert takes the second), then confirmAction's two.
    profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify(['Cancel', 'Ok', 'Ok', 'Cancel']);
    profile.env.VANTREL_TEST_OPENER_LOG = openerLog;
    shell = await startShell({ profile });
    await shell.waitFor('window.__VANTREL_TEST_MENU__ !== undefined');
  });
  after(async () => {
    await shell?.close();
  });

  const menu = (method, ...args) =>
    shell.executeAsync(
      `const [method, args, done] = arguments;
       window.__VANTREL_TEST_MENU__[method](...args).then(done, (error) => done({ error: String(error) }));`,
      [method, args],
    );

  test('choosing a menu item sends its action to the page', async () => {
    await shell.executeAsync(`
      const done = arguments[0];
      window.__menuActions = [];
      window.__VANTREL_IPC__
        .listen('vantrel:desktop-menu-action', (event) => window.__menuActions.push(event.payload))
        .then(() => done(true));`);
    assert.equal(await menu('activate', 'vantrel.open-documentation'), 'true');
    await shell.waitFor('window.__menuActions.length === 1');
    assert.deepEqual(await shell.execute('return window.__menuActions;'), ['open-documentation']);

    // A disabled item cannot be chosen and sends nothing.
    const enabled = await shell.invoke('desktop_set_menu_enabled', { enabledActions: ['export-pdf'] });
    assert.deepEqual(enabled, { ok: true, value: true });
    assert.equal(await menu('activate', 'vantrel.open-documentation'), 'false');
    assert.equal(await menu('activate', 'vantrel.export-pdf'), 'true');
    await shell.waitFor('window.__menuActions.length === 2');
    assert.deepEqual(await shell.execute('return window.__menuActions;'), ['open-documentation', 'export-pdf']);
  });

  test('unlisten drops the callback from the bridge as well as in the shell', async () => {
    await shell.invoke('desktop_set_menu_enabled', { enabledActions: ['export-pdf'] });
    await shell.executeAsync(`
      const done = arguments[0];
      window.__unlistenIds = [];
      window.__VANTREL_IPC__
        .listen('vantrel:desktop-menu-action', (event) => window.__unlistenIds.push(event.id))
        .then(() => done(true));`);
    assert.equal(await menu('activate', 'vantrel.export-pdf'), 'true');
    await shell.waitFor('window.__unlistenIds.length === 1');
    const count = await shell.executeAsync(`
      const done = arguments[0];
      const [id] = window.__unlistenIds;
      window.__VANTREL_IPC__.unlisten('vantrel:desktop-menu-action', id).then(() => {
        window.__VANTREL_IPC__.__emit([id], 'vantrel:desktop-menu-action', 'export-pdf');
        done(window.__unlistenIds.length);
      }, (error) => done(String(error)));`);
    assert.equal(count, 1);
  });

  test('the locale command relabels the bar and keeps the enabled items', async () => {
    assert.deepEqual(await shell.invoke('desktop_set_menu_locale', { locale: 'ja' }), { ok: true, value: true });
    assert.deepEqual(await shell.invoke('desktop_set_menu_locale', { locale: 'ja' }), { ok: true, value: false });
    const bar = await menu('describe');
    assert.deepEqual(bar.titles, ['Vantrel', 'ファイル', '編集', '表示', '移動', 'ツール', 'ウインドウ', 'ヘルプ']);
    assert.equal(bar.items['vantrel.export-document'].label, 'ドキュメントを書き出す');
    assert.equal(bar.items['vantrel.export-pdf'].enabled, true);
    assert.equal(bar.items['vantrel.export-html'].enabled, false);
    assert.deepEqual(await shell.invoke('desktop_set_menu_locale', { locale: 'de' }), {
      ok: false,
      error: 'unsupported_desktop_menu_locale:de',
    });
  });

  test('a fetch outside the allowed origins is refused', async () => {
    const refused = await shell.invoke('plugin:http|fetch', {
      clientConfig: { method: 'GET', url: 'https://elsewhere.example/steal', headers: [], data: null },
    });
    assert.deepEqual(refused, { ok: false, error: 'url not allowed on the configured scope: https://elsewhere.example/steal' });
    const viaFetch = await shell.executeAsync(`
      const done = arguments[0];
      window.__VANTREL_HTTP__.fetch('https://elsewhere.example/steal').then(
        () => done('resolved'), (error) => done(String(error)));`);
    assert.equal(viaFetch, 'url not allowed on the configured scope: https://elsewhere.example/steal');
  });

  test('a message dialog answered by the test backend resolves in the page', async () => {
    assert.deepEqual(await shell.invoke('plugin:dialog|message', { message: 'Discard changes?', buttons: 'OkCancel' }), {
      ok: true,
      value: 'Cancel',
    });
    // alert no longer blocks the page.
    assert.equal(await shell.execute('return window.alert("saved");'), null);
  });

  test("the page's confirmAction asks through the native message box and awaits its answer", async () => {
    await shell.waitFor('window.__VANTREL_TEST_PAGE__ !== undefined');
    const answers = await shell.executeAsync(`
      const done = arguments[0];
      const { confirmAction } = window.__VANTREL_TEST_PAGE__;
      (async () => [await confirmAction('Delete this document?'), await confirmAction('Delete it again?')])()
        .then(done, (error) => done({ error: String(error) }));`);
    assert.deepEqual(answers, [true, false]);
  });

  test('a link to another site opens in the system browser, not the web view', async () => {
    await shell.execute(`
      const link = document.createElement('a');
      link.href = 'https://vantrel.app/docs';
      link.target = '_blank';
      link.textContent = 'docs';
      document.body.appendChild(link);
      link.click();`);
    for (let i = 0; i < 100 && !existsSync(openerLog); i++) await new Promise((r) => setTimeout(r, 25));
    assert.equal(readFileSync(openerLog, 'utf8'), 'https://vantrel.app/docs\n');
    assert.match(await shell.url(), /^vantrel-app:\/\/localhost\//);
    assert.deepEqual(await shell.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }), {
      ok: false,
      error: 'Not allowed to open url file:///etc/passwd',
    });
  });

  test('revealing a file reaches the file manager backend', async () => {
    const note = join(profileEnv.VANTREL_CONFIG_DIR, 'vantrel-offline.db');
    const before = existsSync(openerLog) ? readFileSync(openerLog, 'utf8') : '';
    assert.deepEqual(await shell.invoke('plugin:opener|reveal_item_in_dir', { path: note }), { ok: true, value: null });
    assert.equal(readFileSync(openerLog, 'utf8'), `${before}reveal ${note}\n`);
  });

  test('the application reports its version', async () => {
    assert.deepEqual(await shell.invoke('plugin:app|version'), { ok: true, value: '1.1.29' });
  });

  test('a launch with a vantrel: link hands it to the running copy and exits', async () => {
    await shell.executeAsync(`
      const done = arguments[0];
      window.__deepLinks = [];
      window.__VANTREL_IPC__
        .listen('deep-link://new-url', (event) => window.__deepLinks.push(...event.payload))
        .then(() => done(true));`);
    const launch = spawnSync(shellBinary, ['vantrel://auth?code=abc&state=xyz'], {
      env: { ...process.env, ...profileEnv },
      timeout: 10000,
    });
    assert.equal(launch.status, 0);
    await shell.waitFor('window.__deepLinks.length === 1');
    assert.deepEqual(await shell.execute('return window.__deepLinks;'), ['vantrel://auth?code=abc&state=xyz']);
    assert.deepEqual(await shell.invoke('plugin:deep-link|get_current'), { ok: true, value: null });
  });

  test('a disabled item leaves its keys to the page; an enabled one takes them', async () => {
    // WebDriver's key actions go straight to the web view, so the window's
    // accelerator step is pressed through the hook, and the page's own key
    // handling through WebDriver.
    await shell.execute(`
      window.__keys = [];
      document.addEventListener('keydown', (event) => {
        if (event.ctrlKey && event.key === 's') { event.preventDefault(); window.__keys.push('ctrl+s'); }
      });`);
    assert.deepEqual(await shell.invoke('desktop_set_menu_enabled', { enabledActions: ['check-updates'] }), {
      ok: true,
      value: true,
    });
    const before = await shell.execute('return window.__menuActions.length;');
    assert.equal(await menu('press', 'CmdOrCtrl+S'), 'false');
    await shell.command('POST', '/actions', {
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            { type: 'keyDown', value: '\uE009' },
            { type: 'keyDown', value: 's' },
            { type: 'keyUp', value: 's' },
            { type: 'keyUp', value: '\uE009' },
          ],
        },
      ],
    });
    await shell.waitFor('window.__keys.length === 1');

    assert.deepEqual(await shell.invoke('desktop_set_menu_enabled', { enabledActions: ['save-document'] }), {
      ok: true,
      value: true,
    });
    assert.equal(await menu('press', 'CmdOrCtrl+S'), 'true');
    await shell.waitFor(`window.__menuActions.length === ${before + 1}`);
    assert.equal(await shell.execute('return window.__menuActions.at(-1);'), 'save-document');
    // Edit items carry no accelerators: the editor keeps its own keys.
    for (const key of ['CmdOrCtrl+Z', 'CmdOrCtrl+C', 'CmdOrCtrl+V', 'CmdOrCtrl+A']) {
      assert.equal(await menu('press', key), 'false', key);
    }
  });
});
