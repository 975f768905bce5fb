// The page-side fetch that the HTTP plug-in injects, run against a scripted
// bridge: how it packs the request and how it builds the Response.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const source = readFileSync(new URL('../../src/framework/plugins/http/fetch.js', import.meta.url), 'utf8');

// A window with a bridge whose answers the test scripts per command.
function load(answers) {
  const calls = [];
  const ipc = {
    async invoke(cmd, args) {
      calls.push([cmd, args]);
      const answer = answers[cmd];
      return typeof answer === 'function' ? answer(args) : answer;
    },
  };
  const window = { __VANTREL_IPC__: ipc };
  new Function('window', source)(window);
  return { fetch: window.__VANTREL_HTTP__.fetch, calls };
}

const head = (status, headers = [['content-type', 'text/plain']]) => ({
  status,
  statusText: status === 200 ? 'OK' : '',
  url: 'https://api.vantrel.app/final',
  headers,
  rid: 9,
});

const HELLO = Buffer.from('héllo').toString('base64');

// The shell hands a small body over with the answer, and a larger one by its id.
const bodyForms = [
  ['with the answer', { ...head(200), rid: undefined, body: HELLO }, []],
  ['by its id', head(200), [['plugin:http|fetch_read_body', { rid: 9 }]]],
];

for (const [form, answer, reads] of bodyForms) {
  test(`a request is packed as the plug-in expects and the answer, its body ${form}, becomes a Response`, async () => {
    const { fetch, calls } = load({
      'plugin:http|fetch': 7,
      'plugin:http|fetch_send': answer,
      'plugin:http|fetch_read_body': HELLO,
    });
    const response = await fetch('https://api.vantrel.app/api/x', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer t' },
      body: '{"a":1}',
    });
    // Nothing can cancel it, so it is made and sent in one call.
    const [command, { clientConfig }] = calls[0];
    assert.equal(command, 'plugin:http|fetch_send');
    assert.equal(clientConfig.method, 'POST');
    assert.equal(clientConfig.url, 'https://api.vantrel.app/api/x');
    assert.deepEqual(Object.fromEntries(clientConfig.headers), {
      authorization: 'Bearer t',
      'content-type': 'application/json',
    });
    assert.equal(Buffer.from(clientConfig.data, 'base64').toString(), '{"a":1}');
    assert.deepEqual(calls.slice(1), reads);
    assert.equal(response.status, 200);
    assert.equal(response.ok, true);
    assert.equal(response.url, 'https://api.vantrel.app/final');
    assert.equal(response.headers.get('content-type'), 'text/plain');
    assert.equal(await response.text(), 'héllo');
  });
}

for (const status of [204, 304]) {
  test(`a ${status} answer has a null body and its body id is released`, async () => {
    const { fetch, calls } = load({
      'plugin:http|fetch': 1,
      'plugin:http|fetch_send': head(status, []),
      'plugin:http|fetch_cancel_body': null,
    });
    const response = await fetch('https://api.vantrel.app/api/x');
    assert.equal(response.status, status);
    assert.equal(response.body, null);
    assert.deepEqual(calls.at(-1), ['plugin:http|fetch_cancel_body', { rid: 9 }]);
    assert.equal(calls[0][1].clientConfig.data, null);

    const inline = load({ 'plugin:http|fetch': 1, 'plugin:http|fetch_send': { ...head(status, []), rid: undefined, body: '' } });
    assert.equal((await inline.fetch('https://api.vantrel.app/api/x')).body, null);
    assert.deepEqual(inline.calls.at(-1)[0], 'plugin:http|fetch_send');
  });
}

test('a request that may be aborted is made first and then sent by its id', async () => {
  const { fetch, calls } = load({ 'plugin:http|fetch': 7, 'plugin:http|fetch_send': { ...head(200), rid: undefined, body: HELLO } });
  const response = await fetch('https://api.vantrel.app/api/x', { signal: new AbortController().signal });
  assert.equal(await response.text(), 'héllo');
  assert.deepEqual(
    calls.map(([cmd, args]) => [cmd, args.rid]),
    [
      ['plugin:http|fetch', undefined],
      ['plugin:http|fetch_send', 7],
    ],
  );
});

test('a refusal from the shell rejects the fetch with its text', async () => {
  const refuse = () => {
    throw 'url not allowed on the configured scope: https://elsewhere.example/';
  };
  const { fetch } = load({ 'plugin:http|fetch': refuse, 'plugin:http|fetch_send': refuse });
  await assert.rejects(fetch('https://elsewhere.example/'), (error) => error === 'url not allowed on the configured scope: https://elsewhere.example/');
  await assert.rejects(fetch('https://elsewhere.example/', { signal: new AbortController().signal }), (error) => error === 'url not allowed on the configured scope: https://elsewhere.example/');
});

test('aborting cancels the request in the shell and rejects with AbortError', async () => {
  let failSend;
  const { fetch, calls } = load({
    'plugin:http|fetch': 3,
    'plugin:http|fetch_send': () => new Promise((_, reject) => (failSend = reject)),
    'plugin:http|fetch_cancel': () => {
      failSend('request_cancelled');
      return null;
    },
  });
  const controller = new AbortController();
  const pending = fetch('https://api.vantrel.app/slow', { signal: controller.signal });
  await new Promise((r) => setTimeout(r, 10));
  controller.abort();
  await assert.rejects(pending, { name: 'AbortError' });
  assert.deepEqual(calls.at(-1), ['plugin:http|fetch_cancel', { rid: 3 }]);

  const already = new AbortController();
  already.abort();
  await assert.rejects(fetch('https://api.vantrel.app/x', { signal: already.signal }), { name: 'AbortError' });
});

test('an abort while the request is being made cancels it once it has an id and sends nothing', async () => {
  let made;
  const { fetch, calls } = load({
    'plugin:http|fetch': () => new Promise((resolve) => (made = resolve)),
    'plugin:http|fetch_cancel': null,
  });
  const controller = new AbortController();
  const pending = fetch('https://api.vantrel.app/slow', { signal: controller.signal });
  await new Promise((r) => setTimeout(r, 10));
  controller.abort();
  made(5);
  await assert.rejects(pending, { name: 'AbortError' });
  assert.deepEqual(
    calls.map(([cmd]) => cmd),
    ['plugin:http|fetch', 'plugin:http|fetch_cancel'],
  );
  assert.deepEqual(calls[1][1], { rid: 5 });
});
