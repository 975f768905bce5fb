// The export and import round trip at size in the real shell, signed in to
// the stand-in service: a library in folders eight levels deep with 200
// images of up to 1 MiB (half written on the device, some shared) goes out
// through "Export all" and into another account's shell through the import
// picker. The import of the archive is timed from the pick to the last
// document and the end of the import (bar: under 60 s), with its cost per
// document and per image; the copy is then compared with the original
// (titles in file-name form, folders, bodies by image hash, image bytes).
//
// The library has 799 documents: with its 200 images and the manifest the
// archive then holds 1,000 entries, the most one import accepts.
//
//   after scripts/build.sh: xvfb-run -a dbus-run-session -- node bench/shell/transferRoundTrip.mjs
//   (DOCUMENTS and IMAGES override the library's size)

import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { startDevService } from '../../shell/e2e/devservice.mjs';
import { forcedSync, inLibrary, signedInProfile, startSignedIn } from '../../shell/e2e/library.mjs';
import { pageModuleLoader } from '../../shell/e2e/pageModules.mjs';
import { compareLibraries, transferLibraryPlan } from '../../shell/e2e/transferLibrary.mjs';
import { pickArchive, readTransferLibrary, seedTransferLibrary, transferComparison } from '../../shell/e2e/transferShell.mjs';

const DOCUMENTS = Number(process.env.DOCUMENTS ?? 799);
const IMAGES = Number(process.env.IMAGES ?? 200);
const BAR_MS = 60_000;

const folder = mkdtempSync(join(tmpdir(), 'vantrel-round-trip-bench-'));
const service = await startDevService();
const modules = await pageModuleLoader();
let failed = false;
try {
  const { comparable, expectedCopy } = await transferComparison(modules);
  const archive = join(folder, 'library.zip');
  const plan = transferLibraryPlan({ documents: DOCUMENTS, images: IMAGES });

  const exporting = await signedInProfile(service, 'exporter');
  exporting.profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([archive]);
  let shell = await startSignedIn(exporting.profile);
  let expected;
  try {
    await seedTransferLibrary(shell, service, 'exporter', plan);
    await forcedSync(shell);
    const exported = await inLibrary(
      shell,
      `const [{ documents }, { folders }] = await Promise.all([lib.store.desktopListDocuments(), lib.store.desktopListFolders()]);
       const started = performance.now();
       const saved = await lib.exportArchive.exportDocumentsArchive(documents, folders, () => undefined);
       return { saved, ms: performance.now() - started };`,
    );
    console.log(`exported ${DOCUMENTS} documents and ${IMAGES} images in ${(exported.ms / 1000).toFixed(1)} s: ${(statSync(archive).size / 2 ** 20).toFixed(1)} MiB`);
    expected = expectedCopy(await comparable(await readTransferLibrary(shell, service, 'exporter')));
  } finally {
    await shell.close();
  }

  const importing = await signedInProfile(service, 'importer');
  shell = await startSignedIn(importing.profile);
  try {
    const started = Date.now();
    await pickArchive(shell, archive);
    // When the first and the last image and the last document reached the account's store.
    let firstImageAt = null;
    let imagesAt = null;
    let documentsAt = null;
    while (documentsAt === null && Date.now() - started < BAR_MS * 5) {
      const counts = await inLibrary(
        shell,
        `const db = await lib.database.openOfflineDatabase();
         const [row] = await db.select('SELECT COUNT(*) AS n FROM offline_images WHERE account_id = $1', [args[0]]);
         return { images: Number(row.n), documents: (await lib.store.desktopListDocuments()).documents.length };`,
        [importing.accountId],
      );
      if (firstImageAt === null && counts.images > 0) firstImageAt = Date.now();
      if (imagesAt === null && counts.images >= IMAGES) imagesAt = Date.now();
      if (counts.documents >= DOCUMENTS) documentsAt = Date.now();
      else await new Promise((resolve) => setTimeout(resolve, 250));
    }
    await shell.waitFor(`!document.body.innerText.includes('Importing documents and images')`, BAR_MS * 5);
    const ms = Date.now() - started;
    const load = (await import('node:os')).loadavg().map((value) => value.toFixed(1)).join(' ');
    const copy = await comparable(await readTransferLibrary(shell, service, 'importer'));
    const { expectedPaths, copyPaths, differentBodies } = compareLibraries(expected, copy);
    const mismatched = differentBodies.length;
    const line = (name, value, bar, ok) => {
      console.log(`${name.padEnd(46)} ${value.padStart(10)}   bar: ${bar}   ${ok ? 'ok' : 'OVER'}`);
      if (!ok) failed = true;
    };
    line(`import of the archive (${DOCUMENTS} documents, ${IMAGES} images)`, `${(ms / 1000).toFixed(1)} s`, 'under 60 s', ms < BAR_MS);
    console.log(`  load average ${load}`);
    if (firstImageAt !== null && imagesAt !== null && documentsAt !== null && imagesAt <= documentsAt) {
      const imageMs = imagesAt - firstImageAt;
      console.log(
        `  archive read and unzipped, first image stored: ${((firstImageAt - started) / 1000).toFixed(1)} s; ` +
          `images: ${(imageMs / 1000).toFixed(1)} s, ${(imageMs / IMAGES).toFixed(1)} ms per image (three at a time); ` +
          `documents: ${((documentsAt - imagesAt) / 1000).toFixed(1)} s, ${((documentsAt - imagesAt) / DOCUMENTS).toFixed(1)} ms per document`,
      );
    } else {
      console.log(`  per document ${(ms / DOCUMENTS).toFixed(1)} ms, per image ${(ms / IMAGES).toFixed(1)} ms (the whole import divided by each count)`);
    }
    line('documents equal to the original (titles, folders, bodies by image hash)', `${expected.length - mismatched}/${expected.length}`, 'all', mismatched === 0 && JSON.stringify(copyPaths) === JSON.stringify(expectedPaths));
  } finally {
    await shell.close();
  }
} finally {
  await modules.close();
  await service.close();
  rmSync(folder, { recursive: true, force: true });
}
if (failed) process.exitCode = 1;
