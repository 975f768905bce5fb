// Synchronisation through the real shell against the stand-in service on
// loopback, timed in the page:
//   - a push of 1,000 dirty documents (bar: under 20 s), with requests per second;
//   - the page's responsiveness meanwhile: the longest delay of a repeating
//     16 ms timer (bar: under 50 ms);
//   - the upload of a 10 MiB image through the HTTP plug-in (bar: under 2 s)
//     and its rewrite into 1,000 documents (bar: under 1 s).
//
//   xvfb-run -a dbus-run-session -- node bench/shell/sync.mjs

import { startDevService } from '../../shell/e2e/devservice.mjs';
import { createDocuments, inLibrary, signedInProfile, startSignedIn } from '../../shell/e2e/library.mjs';

const DOCUMENTS = 1000;
const service = await startDevService();
const { profile, accountId } = await signedInProfile(service, 'bench');
const shell = await startSignedIn(profile);
const report = (label, value, unit, bar, met) => console.log(`${label}: ${value.toFixed(2)} ${unit}   bar: ${bar}   ${met ? 'MET' : 'NOT MET'}`);
try {
  await createDocuments(shell, DOCUMENTS, 'Bench');
  service.requests.length = 0;
  const push = await inLibrary(
    shell,
    `let last = performance.now();
     let longest = 0;
     const tick = setInterval(() => {
       const now = performance.now();
       longest = Math.max(longest, now - last - 16);
       last = now;
     }, 16);
     const start = performance.now();
     const summary = await lib.sync.syncDesktopNow({ force: true });
     const ms = performance.now() - start;
     clearInterval(tick);
     return { ms, longest, summary };`,
  );
  if (push.summary.state !== 'idle' || push.summary.pending !== 0) throw new Error(`push ended ${JSON.stringify(push.summary)}`);
  const seconds = push.ms / 1000;
  report(`push of ${DOCUMENTS} dirty documents`, seconds, 's', 'under 20 s', seconds < 20);
  console.log(`  ${service.requests.length} requests, ${(service.requests.length / seconds).toFixed(0)} requests per second`);
  report('longest extra delay of a 16 ms timer during the push', push.longest, 'ms', 'under 50 ms', push.longest < 50);

  const image = await inLibrary(
    shell,
    `const [account, count] = args;
     const bytes = new Uint8Array(10 * 1024 * 1024);
     for (let i = 0; i < bytes.length; i += 4096) bytes[i] = (i / 4096) & 255;
     bytes.set([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]);
     const stored = await lib.store.desktopStoreLocalImage(new Blob([bytes], { type: 'image/png' }));
     const id = stored.url.slice('vantrel-local-image://'.length);
     const db = await lib.database.openOfflineDatabase();
     const read = async () => (await db.select('SELECT * FROM offline_images WHERE account_id = $1 AND image_id = $2', [account, id]))[0];
     let start = performance.now();
     const url = await lib.upload.uploadLocalImage(account, await read());
     const uploadMs = performance.now() - start;
     for (let i = 0; i < count; i++) await lib.store.desktopCreateDocument({ title: 'With image ' + i, content: '![](' + stored.url + ')' });
     start = performance.now();
     const rewritten = await lib.upload.rewriteDocumentsForImage(account, id, url);
     return { uploadMs, rewriteMs: performance.now() - start, rewritten };`,
    [accountId, DOCUMENTS],
  );
  report('upload of a 10 MiB image through the HTTP plug-in', image.uploadMs / 1000, 's', 'under 2 s', image.uploadMs < 2000);
  report(`rewrite of its address into ${image.rewritten} documents`, image.rewriteMs / 1000, 's', 'under 1 s', image.rewriteMs < 1000);
} finally {
  await shell.close();
  await service.close();
}
