// "Export all" in the real shell, signed in to the stand-in service: a
// library of 1,000 documents in folders eight levels deep with 200 images
// (half written on the device, half on the service, some shared; the
// synchronisation before the export uploads the device's ones) packed into
// the migration archive and saved through the scripted save dialog. Bars:
// under 20 s from the call to the saved file; the web process's peak RSS over
// idle during the export at most 3x the archive.
//
//   after scripts/build.sh: xvfb-run -a dbus-run-session -- node bench/shell/exportAll.mjs
//   (DOCUMENTS and IMAGES override the library's size)

import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { startDevService } from '../../shell/e2e/devservice.mjs';
import { forcedSync, inLibrary, signedInProfile, startSignedIn } from '../../shell/e2e/library.mjs';
import { seedTransferLibrary } from '../../shell/e2e/transferShell.mjs';
import { transferLibraryPlan } from '../../shell/e2e/transferLibrary.mjs';

const DOCUMENTS = Number(process.env.DOCUMENTS ?? 1000);
const IMAGES = Number(process.env.IMAGES ?? 200);
const MiB = 1024 * 1024;

const status = (pid) => readFileSync(`/proc/${pid}/status`, 'utf8');
const kib = (text, field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(text)[1]) * 1024;
const rss = (pid) => kib(status(pid), 'VmRSS');
const peak = (pid) => kib(status(pid), 'VmHWM');
const resetPeak = (pid) => writeFileSync(`/proc/${pid}/clear_refs`, '5');

function webProcessOf(rootPid) {
  const parentOf = (pid) => {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return { ppid: Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) };
  };
  const below = (pid, root) => {
    for (let current = pid; current > 1; current = parentOf(current).ppid) if (current === root) return true;
    return false;
  };
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (parentOf(Number(entry)).name.startsWith('WebKitWebProces') && below(Number(entry), rootPid)) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  throw new Error('no web process');
}

const folder = mkdtempSync(join(tmpdir(), 'vantrel-export-all-'));
const service = await startDevService();
let shell;
try {
  const { profile } = await signedInProfile(service, 'exporter');
  const target = join(folder, 'library.zip');
  profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([target]);
  shell = await startSignedIn(profile);
  const plan = transferLibraryPlan({ documents: DOCUMENTS, images: IMAGES });
  const seeded = await seedTransferLibrary(shell, service, 'exporter', plan);
  console.log(`library: ${DOCUMENTS} documents, ${plan.folders.length} folders (8 levels), ${IMAGES} images (${seeded.localImages} on the device), written in ${(seeded.ms / 1000).toFixed(1)} s`);

  // The export starts from a synchronised library, as it would after the
  // writing: a push still running would compete with it for the service.
  const syncStarted = Date.now();
  await forcedSync(shell);
  console.log(`synchronised in ${((Date.now() - syncStarted) / 1000).toFixed(1)} s`);

  const web = webProcessOf(shell.driver.pid);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const idle = rss(web);
  resetPeak(web);
  const outcome = await inLibrary(
    shell,
    `const [{ documents }, { folders }] = await Promise.all([lib.store.desktopListDocuments(), lib.store.desktopListFolders()]);
     const started = performance.now();
     const saved = await lib.exportArchive.exportDocumentsArchive(documents, folders, () => undefined);
     return { saved, ms: performance.now() - started };`,
  );
  const overIdle = peak(web) - idle;
  const archive = statSync(target).size;
  const ratio = overIdle / archive;
  let failed = !outcome.saved;
  const line = (name, value, bar, ok) => {
    console.log(`${name.padEnd(44)} ${value.padStart(10)}   bar: ${bar}   ${ok ? 'ok' : 'OVER'}`);
    if (!ok) failed = true;
  };
  const { unzipSync } = await import('../../spa/node_modules/fflate/esm/index.mjs');
  const manifest = JSON.parse(Buffer.from(unzipSync(readFileSync(target), { filter: (file) => file.name.endsWith('manifest.json') })['Vantrel Export/manifest.json']).toString());
  console.log(`archive: ${(archive / MiB).toFixed(1)} MiB, ${manifest.documents} documents, ${manifest.images} images, ${manifest.failedImages.length} failed`);
  if (manifest.failedImages.length > 0) failed = true;
  line('Export all (load, pack, compress, save)', `${(outcome.ms / 1000).toFixed(2)} s`, 'under 20 s', outcome.ms < 20000);
  line('web process peak RSS over idle', `${ratio.toFixed(2)}x`, 'at most 3x the archive', ratio <= 3);
  console.log(`  (${(overIdle / MiB).toFixed(0)} MiB over an idle ${(idle / MiB).toFixed(0)} MiB)`);
  console.log(`  load average ${loadavg().map((value) => value.toFixed(1)).join(' ')}`);
  if (failed) process.exitCode = 1;
} finally {
  await shell?.close();
  await service.close();
  rmSync(folder, { recursive: true, force: true });
}
