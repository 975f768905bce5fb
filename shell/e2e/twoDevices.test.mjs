// Two shells, each with its own data directory and secret store, signed in to
// one account of the stand-in service: both edit one document while the
// service is down, the second to push gets the conflict in its header and
// dialog, and the choice made there ends on both devices and the service. A
// hosted image one device added shows on the other once cached, with the
// service stopped; an endless image is cut off by the shell itself.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { startDevService } from './devservice.mjs';
import { forcedSync, inLibrary, signedInProfile, startSignedIn } from './library.mjs';
import { clickButton } from './pageActions.mjs';

const contentOf = (shell, docId) =>
  inLibrary(shell, 'const { document } = await lib.store.desktopGetDocument(args[0]); return document.content;', [docId]);
const edit = (shell, docId, content) =>
  inLibrary(
    shell,
    `const [docId, content] = args;
     const { document } = await lib.store.desktopGetDocument(docId);
     await lib.store.desktopUpdateDocument(docId, { title: document.title, content, expectedRevision: document.revision });`,
    [docId, content],
  );

describe('two devices on one account', () => {
  let service;
  let first;
  let second;
  before(async () => {
    service = await startDevService();
    const a = await signedInProfile(service, 'traveller');
    const b = await signedInProfile(service, 'traveller');
    [first, second] = await Promise.all([startSignedIn(a.profile), startSignedIn(b.profile)]);
  });
  after(async () => {
    await Promise.all([first?.close(), second?.close()]);
    await service?.close();
  });

  /** A document both devices hold, then edited on each while the service cannot be reached. */
  async function conflictOn(title) {
    const docId = await inLibrary(first, `const { document } = await lib.store.desktopCreateDocument({ title: args[0], content: 'shared' }); return document.docId;`, [title]);
    await forcedSync(first);
    await forcedSync(second);
    assert.equal(await contentOf(second, docId), 'shared');
    await service.pause();
    await edit(first, docId, 'from the first device');
    await edit(second, docId, 'from the second device');
    assert.equal((await forcedSync(second)).state, 'error');
    await service.resume();
    assert.equal((await forcedSync(first)).conflicts, 0);
    const summary = await forcedSync(second);
    assert.equal(summary.conflicts, 1);
    const conflicts = await inLibrary(second, 'return lib.store.desktopListConflicts();');
    assert.deepEqual(
      conflicts.map((entry) => [entry.docId, entry.local.content, entry.remote.content]),
      [[docId, 'from the second device', 'from the first device']],
    );
    return docId;
  }

  const dialogOpen = 'document.querySelector(\'[role="dialog"]\') !== null';
  for (const [button, kept] of [['Keep local copy', 'from the second device'], ['Use cloud copy', 'from the first device']]) {
    test(`"${button}" in the header's dialog ends with that copy everywhere`, async () => {
      const docId = await conflictOn(`Shared ${button}`);
      // The header counts the conflict and opens its dialog on its own.
      await second.waitFor(`document.querySelector('header button[aria-label="1 conflicts need attention"]') !== null && ${dialogOpen}`);
      assert.match(await second.execute('return document.querySelector(\'[role="dialog"]\').innerText;'), new RegExp(`Shared ${button}`));
      await clickButton(second, button);
      await second.waitFor(`!(${dialogOpen})`);
      assert.equal((await forcedSync(second)).conflicts, 0);
      await forcedSync(first);
      assert.equal(await contentOf(second, docId), kept);
      assert.equal(await contentOf(first, docId), kept);
      assert.equal(service.store.library.getDocument(service.store.findUserByLogin('traveller').id, docId).content, kept);
    });
  }

  test('an endless hosted image is refused after 10 MiB, and the shell reads no more of it', async () => {
    const [pid] = execFileSync('pgrep', ['-P', String(first.driver.pid)]).toString().trim().split('\n').map(Number);
    const peakKiB = () => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
    const before = peakKiB();
    const key = `u/${service.store.findUserByLogin('traveller').id}/${'e'.repeat(32)}.png`;
    service.endlessPaths.add(`/images/${key}`);
    await assert.rejects(inLibrary(first, 'return lib.store.desktopCacheRemoteImage(args[0]);', [`${service.url}/${key}`]), /image_too_large/);
    service.endlessPaths.clear();
    assert.ok(peakKiB() - before < 48 * 1024, `the shell's peak grew by ${peakKiB() - before} KiB`);
  });

  test("a hosted image from the other device shows once cached, with the service stopped", async () => {
    const { docId, hosted } = await inLibrary(
      first,
      `const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10, 4, 2]);
       const stored = await lib.images.uploadImage(new Blob([bytes], { type: 'image/png' }));
       const { document } = await lib.store.desktopCreateDocument({ title: 'Photo', content: '![](' + stored.url + ')' });
       await lib.sync.syncDesktopNow({ force: true });
       const synced = await lib.store.desktopGetDocument(document.docId);
       return { docId: document.docId, hosted: synced.document.content.slice(4, -1) };`,
    );
    assert.match(hosted, /^http:\/\/127\.0\.0\.1:\d+\/u\//);
    await forcedSync(second);
    // The pull that brought the document started caching its image.
    await inLibrary(
      second,
      `for (let tries = 0; tries < 100; tries++) {
         if ((await lib.store.desktopImageCacheSummary()).remoteCacheBytes > 0) return;
         await new Promise((resolve) => setTimeout(resolve, 50));
       }
       throw new Error('image not cached');`,
    );
    assert.equal(await contentOf(second, docId), `![](${hosted})`);
    await service.close();
    service = null;
    const shown = await inLibrary(second, 'return lib.store.desktopResolveImageSource(args[0]);', [hosted]);
    assert.match(shown, /^data:image\/png;base64,/);
  });
});
