// Two shells, each with its own data directory and secret store, signed in to
// one account of the stand-in service: both edit one document while the
// service is unreachable, the second to push gets the conflict, and the
// user's choice ends on both devices and the service. A hosted image one
// device added shows on the other once cached, with the service stopped.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startDevService } from './devservice.mjs';
import { forcedSync, inLibrary, signedInProfile, startSignedIn } from './library.mjs';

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
    const unreachable = { method: 'GET', path: /.*/, status: 503, code: 'server_error' };
    service.faults.push(unreachable, { ...unreachable, method: 'POST' }, { ...unreachable, method: 'PUT' });
    await edit(first, docId, 'from the first device');
    await edit(second, docId, 'from the second device');
    assert.equal((await forcedSync(second)).state, 'error');
    service.faults.length = 0;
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

  for (const [choice, kept] of [['local', 'from the second device'], ['remote', 'from the first device']]) {
    test(`choosing the ${choice} copy ends with it everywhere`, async () => {
      const docId = await conflictOn(`Shared ${choice}`);
      await inLibrary(second, 'await lib.store.resolveDesktopConflict(args[0], args[1]);', [docId, choice]);
      assert.equal((await forcedSync(second)).conflicts, 0);
      await forcedSync(first);
      assert.equal(await contentOf(second, docId), kept);
      assert.equal(await contentOf(first, docId), kept);
      assert.equal(service.store.library.getDocument(service.store.findUserByLogin('traveller').id, docId).content, kept);
    });
  }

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
