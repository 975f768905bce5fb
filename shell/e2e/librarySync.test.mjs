// Pushing the offline library from the real shell to the stand-in service:
// a thousand documents written offline, a push cut short by a killed shell,
// a folder the service refuses, and a pasted image. The page's library and
// synchronisation are reached through the development builds' automation hook.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import { startDevService } from './devservice.mjs';
import { createDocuments, forcedSync, inLibrary, signedInProfile, startSignedIn } from './library.mjs';

const DOCUMENTS = 1000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));


describe('library synchronisation in the shell', () => {
  let service;
  before(async () => {
    service = await startDevService();
  });
  after(async () => {
    await service?.close();
  });

  const posts = () => service.requests.filter((r) => r.method === 'POST' && r.path === '/api/documents').length;

  test('a thousand offline documents, a refused folder and a pasted image reach the service', async () => {
    const { profile, accountId } = await signedInProfile(service, 'writer');
    const shell = await startSignedIn(profile);
    try {
      const made = await createDocuments(shell, DOCUMENTS, 'Offline');
      service.requests.length = 0;
      const summary = await forcedSync(shell);
      assert.deepEqual([summary.state, summary.pending], ['idle', 0]);
      assert.equal(posts(), DOCUMENTS, 'one create request per document');
      const held = new Map(service.store.listDocuments(accountId).map((row) => [row.doc_id, row.content]));
      assert.equal(held.size, DOCUMENTS);
      for (const [docId, content] of made) assert.equal(held.get(docId), content);

      service.store.library.refuseFolderNamed('Refused', 400, 'folder_name_invalid');
      const [refused, kept] = await inLibrary(
        shell,
        `const a = await lib.store.desktopCreateFolder({ name: 'Refused' });
         const b = await lib.store.desktopCreateFolder({ name: 'Kept' });
         await lib.store.desktopCreateDocument({ title: 'In kept', folderId: b.folder.folderId });
         return [a.folder.folderId, b.folder.folderId];`,
      );
      for (let cycle = 0; cycle < 2; cycle++) {
        const outcome = await forcedSync(shell);
        assert.deepEqual([outcome.state, outcome.message, outcome.partial, outcome.pending], ['error', 'folder_name_invalid', true, 1]);
      }
      assert.ok(service.store.library.getFolder(accountId, kept));
      assert.equal(service.store.library.getFolder(accountId, refused), undefined);
      assert.equal(service.store.listDocuments(accountId).length, DOCUMENTS + 1);

      const image = await inLibrary(
        shell,
        `const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10, 7, 7, 7]);
         const stored = await lib.images.uploadImage(new Blob([bytes], { type: 'image/png' }));
         const { document } = await lib.store.desktopCreateDocument({ title: 'Photo', content: '![](' + stored.url + ')' });
         return { local: stored.url, docId: document.docId };`,
      );
      await forcedSync(shell);
      const [key] = service.store.imageKeys(accountId);
      assert.ok(key, 'the service holds the image');
      const hosted = `${service.url}/${key}`;
      assert.equal(service.store.library.getDocument(accountId, image.docId).content, `![](${hosted})`);
      const resolved = await inLibrary(
        shell,
        `const [local, hosted, docId] = args;
         const { document } = await lib.store.desktopGetDocument(docId);
         return [document.content, await lib.store.desktopResolveImageSource(local), await lib.store.desktopResolveImageSource(hosted)];`,
        [image.local, hosted, image.docId],
      );
      assert.equal(resolved[0], `![](${hosted})`);
      assert.match(resolved[1], /^data:image\/png;base64,/);
      assert.equal(resolved[2], resolved[1]);
    } finally {
      await shell.close();
    }
  });

  test('a push cut short by a killed shell completes after a restart without copies', async () => {
    const { profile, accountId } = await signedInProfile(service, 'survivor');
    let shell = await startSignedIn(profile);
    let made;
    try {
      made = await createDocuments(shell, DOCUMENTS, 'Crash');
      service.requests.length = 0;
      void forcedSync(shell).catch(() => undefined);
      while (posts() < DOCUMENTS / 3) await sleep(20);
      // kill -9 of the shell itself (the driver's child), not a polite close.
      const pid = execFileSync('pgrep', ['-P', String(shell.driver.pid), '-x', 'vantrel']).toString().trim().split('\n')[0];
      process.kill(Number(pid), 'SIGKILL');
      await shell.close({ keepProfile: true });
    } catch (error) {
      await shell.close();
      throw error;
    }
    const sentBefore = posts();
    const heldBefore = service.store.listDocuments(accountId).length;
    assert.ok(heldBefore < DOCUMENTS, 'the push was cut short');

    shell = await startSignedIn(profile);
    try {
      const summary = await forcedSync(shell);
      assert.deepEqual([summary.state, summary.pending], ['idle', 0]);
      const held = new Map(service.store.listDocuments(accountId).map((row) => [row.doc_id, row.content]));
      assert.equal(held.size, DOCUMENTS);
      for (const [docId, content] of made) assert.equal(held.get(docId), content);
      // Only a create in flight at the kill may be sent twice.
      assert.ok(posts() <= DOCUMENTS + 1, `${posts()} creates for ${DOCUMENTS} documents (${sentBefore} before the kill)`);
    } finally {
      await shell.close();
    }
  });
});
