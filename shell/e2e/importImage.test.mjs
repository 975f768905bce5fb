// An imported image above the 10 MiB limit re-encoded in the real shell's web
// view: WebKit's canvas cannot write WebP, so the result must say PNG.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PREPARE_LARGE_IMAGE } from './largeImage.mjs';
import { startShell } from './webdriver.mjs';

describe('imported image compression in the shell', () => {
  let shell;
  before(async () => {
    shell = await startShell({ timeouts: { script: 120_000 } });
    await shell.waitFor('window.__VANTREL_TEST_PAGE__ !== undefined');
  });
  after(() => shell?.close());

  test('a 12 MB PNG comes back as a PNG named .png within 10 MiB, made in the image worker', async () => {
    const result = await shell.executeAsync(PREPARE_LARGE_IMAGE, [3500, 2300, 'image/png', null]);
    assert.equal(result.error, undefined);
    assert.ok(result.inputBytes > 12_000_000, `input of ${result.inputBytes} bytes`);
    assert.deepEqual([result.name, result.type], ['photo.png', 'image/png']);
    assert.ok(result.size <= 10 * 1024 * 1024, `result of ${result.size} bytes`);
    assert.deepEqual(result.workers, ['importImage.worker']);
  });
});
