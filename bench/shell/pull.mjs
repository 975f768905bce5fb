// The receiving half of synchronisation through the real shell against the
// stand-in service on loopback, timed in the page:
//   - a pull of 5,000 unchanged documents (bars: exactly two list requests, under 500 ms);
//   - a pull of 1,000 documents changed on the service (bar: under 20 s);
//   - listing 100 conflicts of 100 KB each (bar: under 200 ms);
//   - caching a 10 MiB hosted image (bar: under 2 s);
//   - the image cache summary over 5,000 image rows (bar: under 50 ms).
//
//   xvfb-run -a dbus-run-session -- node bench/shell/pull.mjs

import { randomUUID } from 'node:crypto';

import { startDevService } from '../../shell/e2e/devservice.mjs';
import { inLibrary, signedInProfile, startSignedIn } from '../../shell/e2e/library.mjs';

const UNCHANGED = 5000;
// The listing and the caching are each timed this many times (median reported, every run printed).
const RUNS = Number(process.env.RUNS ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const CHANGED = 1000;
const fields = { title: 'Bench', theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' };
const service = await startDevService();
const { profile, accountId } = await signedInProfile(service, 'puller');
const shell = await startSignedIn(profile);
const report = (label, value, unit, bar, met) => console.log(`${label}: ${value.toFixed(2)} ${unit}   bar: ${bar}   ${met ? 'MET' : 'NOT MET'}`);
// Forced, so that a run already going (the push's follow-up) is waited for rather than answered instead.
const pull = `return lib.sync.syncDesktopNow({ pullOnly: true, strictPull: true, force: true });`;
const timedPull = () =>
  inLibrary(shell, `const start = performance.now(); await lib.sync.syncDesktopNow({ pullOnly: true, strictPull: true, force: true }); return performance.now() - start;`);
// The library as a finished push leaves it: the documents on the service and
// the same copies as clean rows in the offline store, written directly (a push
// of 5,000 documents is timed by bench/shell/sync.mjs, and takes longer than
// one WebDriver script may run). A check of the service running meanwhile may
// have inserted some of the same copies already.
async function seedSyncedLibrary(count) {
  const rows = [];
  for (let i = 0; i < count; i++) {
    const { row } = service.store.library.createDocument(accountId, randomUUID(), { ...fields, content: `Bench body ${i}` }, null);
    rows.push(row);
  }
  for (let start = 0; start < rows.length; start += 1000) {
    await inLibrary(
      shell,
      `const [account, rows] = args;
       const db = await lib.database.openOfflineDatabase();
       await db.execute(
         "INSERT INTO offline_documents (account_id, doc_id, title, theme, content, folder_id, local_revision, base_revision, created_at, updated_at, sync_state, change_seq, sort_order, cover_mode, cover_ratio, cover_image_source, cover_prompt) " +
         "SELECT $1, value ->> 'doc_id', value ->> 'title', value ->> 'theme', value ->> 'content', value ->> 'folder_id', value ->> 'revision', value ->> 'revision', value ->> 'created_at', value ->> 'updated_at', 'clean', 0, value ->> 'sort_order', value ->> 'cover_mode', value ->> 'cover_ratio', value ->> 'cover_image_source', value ->> 'cover_prompt' FROM json_each($2) WHERE true ON CONFLICT (account_id, doc_id) DO NOTHING",
         [account, JSON.stringify(rows)]);`,
      [accountId, rows.slice(start, start + 1000)],
    );
  }
  return rows.map((row) => row.doc_id);
}

try {
  // The status button's own checks of the service (focus, visibility, every
  // 30 s) would overlap the timed pulls: the page counts as hidden, which
  // stops them, and the start-up synchronisation is over before seeding.
  await inLibrary(
    shell,
    `Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
     return lib.sync.syncDesktopNow({ force: true });`,
  );
  const made = await seedSyncedLibrary(UNCHANGED);
  await inLibrary(shell, pull);

  service.requests.length = 0;
  const unchangedMs = await timedPull();
  report(`pull of ${UNCHANGED} unchanged documents`, unchangedMs, 'ms', 'under 500 ms', unchangedMs < 500);
  console.log(`  ${service.requests.length} requests (bar: exactly 2)   ${service.requests.length === 2 ? 'MET' : 'NOT MET'}`);

  for (const docId of made.slice(0, CHANGED)) {
    const row = service.store.library.getDocument(accountId, docId);
    service.store.library.updateDocument(accountId, docId, { ...fields, content: `changed elsewhere ${docId}` }, row.revision);
  }
  const changedMs = await timedPull();
  report(`pull of ${CHANGED} changed documents`, changedMs / 1000, 's', 'under 20 s', changedMs < 20000);

  const listMs = await inLibrary(
    shell,
    `const [account, RUNS] = args;
     const db = await lib.database.openOfflineDatabase();
     const body = 'x'.repeat(100 * 1024);
     for (let i = 0; i < 100; i++) {
       const id = 'conflict-' + i;
       const snapshot = JSON.stringify({ docId: id, title: 'Conflict ' + i, content: body + 'remote', revision: 2 });
       await db.execute(
         "INSERT INTO offline_documents (account_id, doc_id, title, theme, content, local_revision, base_revision, sync_state, change_seq, remote_snapshot) VALUES ($1, $2, $3, '', $4, 3, 1, 'conflict', 1, $5)",
         [account, id, 'Conflict ' + i, body + 'local', snapshot]);
     }
     const times = [];
     for (let run = 0; run < RUNS; run++) {
       const start = performance.now();
       const list = await lib.store.desktopListConflicts();
       if (list.length !== 100) throw new Error('listed ' + list.length);
       if (list[0].local.content.length < 100 * 1024 || list[0].remote.content.length < 100 * 1024) throw new Error('a copy is missing');
       times.push(performance.now() - start);
     }
     return times;`,
    [accountId, RUNS],
  );
  const listMedian = median(listMs);
  report(`listing 100 conflicts of 100 KB each (median of ${RUNS})`, listMedian, 'ms', 'under 200 ms', listMedian < 200);
  console.log(`  each run: ${listMs.map((ms) => ms.toFixed(0)).join(', ')} ms`);

  const bytes = Buffer.alloc(10 * 1024 * 1024, 3);
  const urls = [];
  for (let run = 0; run < RUNS; run++) {
    const key = `u/${accountId}/${run.toString(16).repeat(32)}.png`;
    service.store.putImage({ key, owner: accountId, content_type: 'image/png', bytes });
    urls.push(`${service.url}/${key}`);
  }
  const cache = await inLibrary(
    shell,
    `const [account, urls] = args;
     const cacheMs = [];
     let start;
     for (const url of urls) {
       start = performance.now();
       await lib.store.desktopCacheRemoteImage(url);
       cacheMs.push(performance.now() - start);
     }
     const db = await lib.database.openOfflineDatabase();
     await db.execute(
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, created_at, is_local_origin) SELECT $1, 'row-' || i, 'image/png', 'AA==', 1, '2026-01-01T00:00:00.000Z', i % 2 FROM n",
       [account]);
     start = performance.now();
     await lib.store.desktopImageCacheSummary();
     return { cacheMs, summaryMs: performance.now() - start };`,
    [accountId, urls],
  );
  const cacheMedian = median(cache.cacheMs);
  report(`caching a 10 MiB hosted image (median of ${RUNS})`, cacheMedian / 1000, 's', 'under 2 s', cacheMedian < 2000);
  console.log(`  each run: ${cache.cacheMs.map((ms) => (ms / 1000).toFixed(2)).join(', ')} s`);
  report('image cache summary over 5,000 rows', cache.summaryMs, 'ms', 'under 50 ms', cache.summaryMs < 50);
} finally {
  await shell.close();
  await service.close();
}
