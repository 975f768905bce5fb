// The real shell driven through WebKitWebDriver: the page, the IPC bridge and
// the boundary checks as the page sees them.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { makeProfile, startShell } from './webdriver.mjs';

const appOrigin = 'vantrel-app://localhost';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('the shell', () => {
  let shell;
  before(async () => {
    shell = await startShell();
  });
  after(async () => {
    await shell?.close();
  });

  test('serves the page from the app scheme with the content security policy', async () => {
    // The page's router may tidy the path; the origin is what matters.
    assert.ok((await shell.url()).startsWith(`${appOrigin}/`));
    const served = await shell.executeAsync(`
      const done = arguments[0];
      fetch('/index.html').then((r) => done({ status: r.status, policy: r.headers.get('content-security-policy') }));`);
    assert.equal(served.status, 200);
    assert.match(served.policy, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/]+=*')+; /);
    assert.match(served.policy, /frame-ancestors 'none'; frame-src 'none'; child-src 'none'$/);
    const missing = await shell.executeAsync(`
      const done = arguments[0];
      fetch('/no-such-file.js').then((r) => done(r.status));`);
    assert.equal(missing, 404);
  });

  test('an unknown own command is rejected as not found', async () => {
    assert.deepEqual(await shell.invoke('desktop_session_Get'), {
      ok: false,
      error: 'Command desktop_session_Get not found',
    });
  });

  test('SQL runs through the bridge: load, execute with parameters, select', async () => {
    const db = 'sqlite:vantrel-offline.db';
    assert.deepEqual(await shell.invoke('plugin:sql|load', { db }), { ok: true, value: db });
    const created = await shell.invoke('plugin:sql|execute', {
      db,
      query: 'CREATE TABLE e2e_notes (id INTEGER PRIMARY KEY, title TEXT NOT NULL)',
      values: [],
    });
    assert.equal(created.ok, true, created.error);
    for (const title of ['first', 'second']) {
      const inserted = await shell.invoke('plugin:sql|execute', {
        db,
        query: 'INSERT INTO e2e_notes (title) VALUES ($1)',
        values: [title],
      });
      assert.equal(inserted.ok, true, inserted.error);
    }
    const rows = await shell.invoke('plugin:sql|select', {
      db,
      query: 'SELECT id, title FROM e2e_notes WHERE title <> $1 ORDER BY id',
      values: ['none'],
    });
    assert.deepEqual(rows, {
      ok: true,
      value: { columns: ['id', 'title'], rows: [[1, 'first'], [2, 'second']] },
    });
  });

  test('half a surrogate pair travels as U+FFFD instead of failing the call; whole pairs are kept', async () => {
    // Built in the page: WebDriver's own transport must not be what repairs the text.
    const answer = await shell.executeAsync(`
      const done = arguments[0];
      const half = String.fromCharCode(0xd83e);
      window.__VANTREL_IPC__
        .invoke('plugin:sql|select', {
          db: 'sqlite:vantrel-offline.db',
          query: 'SELECT $1 AS cut, $2 AS whole',
          values: ['cut ' + half + ' here', 'fox ' + half + String.fromCharCode(0xdd8a)],
        })
        .then((rows) => done({ ok: true, rows }), (e) => done({ ok: false, e: String(e) }));`);
    assert.deepEqual(answer, {
      ok: true,
      rows: { columns: ['cut', 'whole'], rows: [['cut \uFFFD here', 'fox \uD83E\uDD8A']] },
    });
  });

  test('the page reads its window\'s size and state, and sees a change of size', async () => {
    assert.deepEqual(await shell.invoke('plugin:window|inner_size'), { ok: true, value: { width: 1280, height: 820 } });
    for (const [command, value] of [
      ['title', 'Vantrel'],
      ['is_visible', true],
      ['is_minimized', false],
      ['is_fullscreen', false],
      ['is_resizable', true],
    ]) {
      assert.deepEqual(await shell.invoke(`plugin:window|${command}`), { ok: true, value }, command);
    }
    // The bar above the web view, whatever its height, is part of the window only.
    const webview = await shell.invoke('plugin:webview|webview_size');
    assert.equal(webview.value.width, 1280);
    assert.ok(webview.value.height < 820 && webview.value.height > 700, JSON.stringify(webview));

    await shell.command('POST', '/window/rect', { width: 1000, height: 700 });
    assert.deepEqual(await shell.invoke('plugin:window|inner_size'), { ok: true, value: { width: 1000, height: 700 } });
    assert.deepEqual(await shell.invoke('plugin:window|activity_name'), { ok: false, error: 'unsupported_on_this_platform' });
    assert.deepEqual(await shell.invoke('plugin:tray|new', { id: 'x' }), { ok: false, error: 'unsupported_on_this_platform' });
  });

  test('plug-in commands outside the capability are refused', async () => {
    for (const command of ['plugin:window|close', 'plugin:process|exit', 'plugin:sql|drop']) {
      const answer = await shell.invoke(command);
      assert.equal(answer.ok, false, command);
      assert.match(answer.error, /not allowed/, command);
    }
    // The window is still there to answer.
    assert.equal(await shell.execute('return document.readyState;'), 'complete');
  });

  test('a message without the bridge token is refused, own commands included', async () => {
    const answer = await shell.executeAsync(`
      const done = arguments[0];
      window.webkit.messageHandlers.vantrelIpc
        .postMessage(JSON.stringify({ cmd: 'desktop_local_proxy_port' }))
        .then(done, (e) => done('rejected: ' + e));`);
    assert.match(answer, /^0IPC refused/);
  });

  test('raw bytes with headers travel the bytes channel', async () => {
    const answer = await shell.executeAsync(`
      const done = arguments[0];
      window.__VANTREL_IPC__
        .invoke('no_such_bytes_command', new Uint8Array(3 * 1024 * 1024), { headers: { 'x-a': 'b' } })
        .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e }));`);
    assert.deepEqual(answer, { ok: false, e: 'Command no_such_bytes_command not found' });
  });

  test('confirm answers no at once instead of a truthy promise', async () => {
    assert.equal(await shell.execute("return window.confirm('Delete everything?');"), false);
  });

  test('the main frame does not leave the app, and no second window opens', async () => {
    const before = await shell.url();
    await shell.execute("window.location.href = 'https://example.com/';");
    await shell.execute("const a = document.createElement('a'); a.href = 'file:///etc/passwd'; document.body.append(a); a.click();");
    assert.equal(await shell.execute("return window.open('https://example.com/') === null;"), true);
    await sleep(300);
    assert.equal(await shell.url(), before);
    assert.ok(before.startsWith(`${appOrigin}/`));
    const handles = await shell.command('GET', '/window/handles');
    assert.equal(handles.length, 1);
  });
});

// The page starts loading before the window and its menu are built; all the
// same, the document of the first load has what the shell installs for it.
test('the first load has the bridge, every start-up script and the menu hook', async () => {
  const shell = await startShell();
  try {
    const seen = await shell.execute(`return {
      loads: performance.getEntriesByType('navigation').map((entry) => entry.type),
      bridge: typeof window.__VANTREL_IPC__?.invoke,
      serviceOrigin: typeof window.__VANTREL_SERVICE_ORIGIN__,
      automation: window.__VANTREL_AUTOMATION__,
      menu: typeof window.__VANTREL_TEST_MENU__?.describe,
    };`);
    assert.deepEqual(seen, { loads: ['navigate'], bridge: 'function', serviceOrigin: 'string', automation: true, menu: 'function' });
    const menu = await shell.executeAsync(`
      const done = arguments[0];
      window.__VANTREL_TEST_MENU__.describe().then((menu) => done(typeof menu), (error) => done(String(error)));`);
    assert.equal(menu, 'object');
    const version = await shell.invoke('plugin:app|version');
    assert.equal(version.ok, true, version.error);
    assert.equal(typeof version.value, 'string');
  } finally {
    await shell.close();
  }
});

test('local storage survives a restart of the shell', async () => {
  const profile = makeProfile();
  const first = await startShell({ profile });
  await first.execute("localStorage.setItem('vantrel-theme', 'dark');");
  await first.close({ keepProfile: true });

  const second = await startShell({ profile });
  try {
    assert.equal(await second.execute("return localStorage.getItem('vantrel-theme');"), 'dark');
  } finally {
    await second.close();
  }
});
