// Export and import round trip in the real shell, signed in to the stand-in
// service: "Export all" on My documents saves through the scripted save
// dialog, and the archive is picked in another account's shell through
// WebDriver's file upload. The copy must have the same titles (in their
// file-name form), the same folders holding documents, the same bodies once
// each image reference is replaced by its image's hash, and identical image
// bytes. A small library keeps the test quick; bench/shell/transferRoundTrip.mjs
// runs the large one.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startDevService } from './devservice.mjs';
import { signedInProfile, startSignedIn } from './library.mjs';
import { pageModuleLoader } from './pageModules.mjs';
import { clickButton, goTo, waitForText } from './pageActions.mjs';
import { compareLibraries, transferLibraryPlan } from './transferLibrary.mjs';
import { pickArchive, readTransferLibrary, seedTransferLibrary, transferComparison } from './transferShell.mjs';

describe('export and import round trip in the shell', () => {
  let service;
  let folder;
  let modules;
  before(async () => {
    service = await startDevService();
    folder = mkdtempSync(join(tmpdir(), 'vantrel-round-trip-'));
    modules = await pageModuleLoader();
  });
  after(async () => {
    await modules?.close();
    await service?.close();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test('a library comes back whole in another account', async () => {
    const { comparable, expectedCopy } = await transferComparison(modules);
    const archive = join(folder, 'library.zip');
    const plan = transferLibraryPlan({ documents: 24, images: 8 });

    const exporting = await signedInProfile(service, 'exporter');
    exporting.profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([archive]);
    let shell = await startSignedIn(exporting.profile);
    let expected;
    try {
      await seedTransferLibrary(shell, service, 'exporter', plan);
      await goTo(shell, '/documents');
      await clickButton(shell, 'Export all');
      await waitForText(shell, 'Your migration archive is ready.', 30000);
      expected = expectedCopy(await comparable(await readTransferLibrary(shell, service, 'exporter')));
    } finally {
      await shell.close();
    }

    const importing = await signedInProfile(service, 'importer');
    shell = await startSignedIn(importing.profile);
    try {
      await pickArchive(shell, archive);
      await shell.waitFor(
        `window.__VANTREL_TEST_LIBRARY__().then((lib) => lib.store.desktopListDocuments()).then((answer) => { window.__count = answer.documents.length; }), window.__count === ${plan.documents.length}`,
        60000,
      );
      await shell.waitFor(`!document.body.innerText.includes('Importing documents and images')`, 60000);
      const copy = await comparable(await readTransferLibrary(shell, service, 'importer'));
      const { expectedPaths, copyPaths, differentBodies } = compareLibraries(expected, copy);
      assert.deepEqual(copyPaths, expectedPaths);
      assert.deepEqual(differentBodies, []);
      assert.ok(copy.some((entry) => entry.title === 'Plans Q3Q4'));
      assert.ok(copy.some((entry) => entry.path.split('/').length === 8));
    } finally {
      await shell.close();
    }
  });
});
