// The page as an attacker: whatever runs in it (a bug, a document that slips
// past the editor) reaches the shell only through the bridge, and must not do
// more there than the capability grants. Everything here is driven from the
// page of the real shell.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { makeProfile, startShell } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const db = 'sqlite:vantrel-offline.db';

describe('page SQL, files and links', () => {
  const profile = makeProfile();
  const openerLog = `${profile.dir}/opened.txt`;
  profile.env.VANTREL_TEST_OPENER_LOG = openerLog;
  let shell;
  before(async () => {
    shell = await startShell({ profile });
  });
  after(async () => {
    await shell?.close();
  });

  const sql = (command, query, values = []) => shell.invoke(`plugin:sql|${command}`, { db, query, values });

  test('cannot reach code addresses, other files or the durability settings', async () => {
    const refused = [
      ["SELECT fts3_tokenizer('simple') AS p", [], 'fts3_tokenizer()'],
      ["SELECT fts3_tokenizer('evil', x'4141414141414141')", [], 'fts3_tokenizer()'],
      ["SELECT fts3_tokenizer('evil', $1)", ['AAAAAAAA'], 'fts3_tokenizer()'],
      ["SELECT load_extension('/lib/x86_64-linux-gnu/libc.so.6')", [], 'load_extension()'],
      ["ATTACH DATABASE '/tmp/vantrel-attack.db' AS other", [], 'ATTACH'],
      ['PRAGMA writable_schema = ON', [], 'PRAGMA writable_schema'],
      ['PRAGMA journal_mode = OFF', [], 'PRAGMA journal_mode'],
      ['PRAGMA synchronous = OFF', [], 'PRAGMA synchronous'],
      ['PRAGMA locking_mode = EXCLUSIVE', [], 'PRAGMA locking_mode'],
    ];
    for (const [query, values, what] of refused) {
      for (const command of ['select', 'execute']) {
        assert.deepEqual(await sql(command, query, values), { ok: false, error: `not authorized: ${what}` }, query);
      }
    }
    // Even so, a write to the schema table changes nothing.
    assert.equal((await sql('execute', "UPDATE sqlite_master SET sql = 'garbage' WHERE name = 'offline_documents'")).ok, false);
    assert.deepEqual(await sql('select', 'PRAGMA user_version'), { ok: true, value: { columns: ['user_version'], rows: [[0]] } });
    const inserted = await sql(
      'execute',
      `INSERT INTO offline_documents (account_id, doc_id, title, theme, content, local_revision, base_revision, sync_state)
       VALUES ('probe', 'doc-1', 'Kept', 'minimal', 'body', 1, 1, 'clean')`,
    );
    assert.equal(inserted.ok, true, inserted.error);
  });

  test('the database, its journal files and the data directories are private', async () => {
    const { statSync } = await import('node:fs');
    const { join } = await import('node:path');
    const config = profile.env.VANTREL_CONFIG_DIR;
    const data = profile.env.VANTREL_DATA_DIR;
    const mode = (path) => (statSync(path).mode & 0o777).toString(8);
    for (const dir of [config, data, join(data, 'webkit'), join(data, 'webkit-cache')]) assert.equal(mode(dir), '700', dir);
    for (const file of ['vantrel-offline.db', 'vantrel-offline.db-wal', 'vantrel-offline.db-shm']) {
      assert.equal(mode(join(config, file)), '600', file);
    }
  });

  test('mail links go out with the message fields only', async () => {
    const opened = await shell.invoke('plugin:opener|open_url', {
      url: 'mailto:team@vantrel.app?subject=Hi&attach=/etc/passwd&body=x',
    });
    assert.deepEqual(opened, { ok: true, value: null });
    assert.equal(readFileSync(openerLog, 'utf8'), 'mailto:team@vantrel.app?subject=Hi&body=x\n');
  });

  test('the app cannot be loaded into a frame of itself', async () => {
    const framed = await shell.executeAsync(`
      const done = arguments[0];
      const frame = document.createElement('iframe');
      frame.src = '/index.html';
      document.body.append(frame);
      setTimeout(() => {
        let root = null;
        try { root = frame.contentDocument && frame.contentDocument.getElementById('root'); } catch {}
        frame.remove();
        done(root !== null);
      }, 1000);`);
    assert.equal(framed, false);
  });

  test('a bridge token that leaks is refused once the page loads again', async () => {
    // Page script can watch the bridge post its message and read the token.
    const token = await shell.executeAsync(`
      const done = arguments[0];
      const handler = window.webkit.messageHandlers.vantrelIpc;
      const post = handler.postMessage.bind(handler);
      handler.postMessage = (message) => {
        handler.postMessage = post;
        done(JSON.parse(message).token);
        return post(message);
      };
      window.__VANTREL_IPC__.invoke('plugin:event|unlisten', { event: 'probe', eventId: 0 });`);
    const withToken = `
      const [token, done] = arguments;
      window.webkit.messageHandlers.vantrelIpc
        .postMessage(JSON.stringify({ cmd: 'plugin:event|unlisten', payload: { event: 'probe', eventId: 0 }, token }))
        .then(done, (e) => done('rejected: ' + e));`;
    assert.equal(await shell.executeAsync(withToken, [token]), '1null');
    await shell.execute('location.reload(); return true;');
    await shell.waitFor('window.__VANTREL_IPC__ !== undefined && document.readyState === "complete"');
    assert.match(await shell.executeAsync(withToken, [token]), /^0IPC refused/);
    assert.equal((await shell.invoke('plugin:event|unlisten', { event: 'probe', eventId: 0 })).ok, true);
  });

  test('the database opens after a restart with what was written', async () => {
    await shell.close({ keepProfile: true });
    shell = await startShell({ profile });
    assert.deepEqual(await sql('select', "SELECT title FROM offline_documents WHERE account_id = 'probe'"), {
      ok: true,
      value: { columns: ['title'], rows: [['Kept']] },
    });
  });

  test('an oversized answer fails its own call and the shell keeps serving', async () => {
    assert.match((await sql('select', 'SELECT zeroblob(150000000) AS b')).error, /^sql_result_too_large: /);
    assert.deepEqual(await sql('select', "SELECT x'00ff' AS b"), {
      ok: true,
      value: { columns: ['b'], rows: [[{ base64: 'AP8=' }]] },
    });
  });
});

// The development origin is in the HTTP scope of test builds; a proxy from the
// environment stands in for it, so every request the shell makes arrives here.
describe('page requests through the shell', () => {
  const seen = [];
  const proxy = createServer((request, response) => {
    seen.push(`${request.method} ${request.url} host=${request.headers.host}`);
    const path = new URL(request.url, 'http://localhost:5173').pathname;
    response.on('error', () => {});
    if (path === '/endless') {
      response.writeHead(200, { 'content-type': 'application/octet-stream' });
      const chunk = Buffer.alloc(1 << 20, 120);
      const pump = () => {
        while (!response.destroyed && response.write(chunk));
        if (!response.destroyed) response.once('drain', pump);
      };
      pump();
    } else if (path === '/trickle') {
      response.writeHead(200, { 'content-type': 'text/plain' });
      const timer = setInterval(() => response.write('.'), 100);
      response.on('close', () => clearInterval(timer));
    } else {
      response.end('fine');
    }
  });
  let shell;
  before(async () => {
    await new Promise((r) => proxy.listen(0, '127.0.0.1', r));
    const profile = makeProfile();
    const address = `http://127.0.0.1:${proxy.address().port}`;
    Object.assign(profile.env, {
      http_proxy: address,
      HTTP_PROXY: address,
      // The driver reaches the shell's automation over the loopback address.
      no_proxy: '127.0.0.1',
      NO_PROXY: '127.0.0.1',
      VANTREL_TEST_HTTP_TIMEOUT_MS: '1500',
      VANTREL_TEST_HTTP_BODY_LIMIT_BYTES: String(16 << 20),
    });
    shell = await startShell({ profile });
    await shell.waitFor('window.__VANTREL_TEST_MENU__ !== undefined');
  });
  after(async () => {
    await shell?.close();
    proxy.closeAllConnections();
    await new Promise((r) => proxy.close(r));
  });

  const send = (clientConfig) =>
    shell.executeAsync(
      `const [clientConfig, done] = arguments;
       const ipc = window.__VANTREL_IPC__;
       ipc.invoke('plugin:http|fetch', { clientConfig })
         .then((rid) => ipc.invoke('plugin:http|fetch_send', { rid }))
         .then((answer) => done({ ok: true, status: answer.status }), (error) => done({ ok: false, error: String(error) }));`,
      [{ method: 'GET', headers: [], data: null, ...clientConfig }],
    );

  test('an endless body fails with the size error and a trickling one with the timeout', async () => {
    assert.deepEqual(await send({ url: 'http://localhost:5173/ok' }), { ok: true, status: 200 });
    assert.deepEqual(await send({ url: 'http://localhost:5173/endless' }), {
      ok: false,
      error: 'http_response_too_large: the response body is larger than 16777216 bytes',
    });
    const started = Date.now();
    const trickle = await send({ url: 'http://localhost:5173/trickle' });
    assert.equal(trickle.ok, false);
    assert.match(trickle.error, /^http request failed: Timeout/);
    assert.ok(Date.now() - started < 5000);
  });

  test('a method with CR/LF and a page-set Host are refused before any request', async () => {
    const before = seen.length;
    const injected = await send({ url: 'http://localhost:5173/ok', method: 'GET http://evil.example/ HTTP/1.1\r\nX: y\r\n\r\nGET' });
    assert.equal(injected.ok, false);
    assert.match(injected.error, /method not allowed/);
    const host = await send({ url: 'http://localhost:5173/ok', headers: [['Host', 'evil.example']] });
    assert.deepEqual(host, {
      ok: false,
      error: 'invalid args `clientConfig` for command `fetch`: header not allowed: Host',
    });
    assert.equal(seen.length, before);
  });

  test('closing the window during a trickling request ends the process within a second', async () => {
    const [pid] = execFileSync('pgrep', ['-P', String(shell.driver.pid)]).toString().trim().split('\n').map(Number);
    const running = () => {
      try {
        return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
      } catch {
        return false;
      }
    };
    await shell.execute(
      `window.__VANTREL_HTTP__.fetch('http://localhost:5173/trickle').catch(() => {}); return true;`,
    );
    await sleep(300);
    assert.equal(running(), true);
    // The menu's Close Window, through the test builds' menu hook: what a
    // user's click does.
    await shell.execute(`window.__VANTREL_TEST_MENU__.activate('vantrel.close-window'); return true;`).catch(() => {});
    const closed = Date.now();
    while (running() && Date.now() - closed < 3000) await sleep(20);
    assert.equal(running(), false, 'the shell is still running');
    assert.ok(Date.now() - closed < 1000, `the shell took ${Date.now() - closed} ms to end`);
  });
});
