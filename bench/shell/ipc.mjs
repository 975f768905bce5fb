// IPC through the real shell's bridge, timed inside the page:
//   - round trip of a trivial command (bar: median under 1 ms);
//   - plugin:sql|select of 10,000 rows of about 1 KB (bar: under 300 ms).
//
//   node bench/shell/ipc.mjs          (runs itself under a private bus and Xvfb)

import { startShell } from '../../shell/e2e/webdriver.mjs';
import { median, runUnderPrivateBus } from './common.mjs';

await runUnderPrivateBus(import.meta.url);

const roundTripBatches = 50;
const roundTripBatchSize = 50;
const selectRuns = 7;
const db = 'sqlite:vantrel-offline.db';

const shell = await startShell({ timeouts: { script: 120000 } });
try {
  // plugin:event|unlisten of an unknown handler: answered by the framework
  // itself, so this is the bridge's own cost. The page's clock is coarse
  // (1 ms), so calls are timed in batches and each batch gives its mean.
  const trips = await shell.executeAsync(
    `const [batches, batchSize, done] = arguments;
     const ipc = window.__VANTREL_IPC__;
     (async () => {
       const means = [];
       for (let b = 0; b < batches; b++) {
         const start = performance.now();
         for (let i = 0; i < batchSize; i++) await ipc.invoke('plugin:event|unlisten', { event: 'bench', eventId: 0 });
         means.push((performance.now() - start) / batchSize);
       }
       done(means);
     })().catch((e) => done(String(e)));`,
    [roundTripBatches, roundTripBatchSize],
  );
  if (!Array.isArray(trips)) throw new Error(trips);
  const trip = median(trips);
  console.log(
    `IPC round trip of a trivial command, median of ${roundTripBatches} batches of ${roundTripBatchSize}: ` +
      `${trip.toFixed(3)} ms   bar: under 1 ms   ${trip < 1 ? 'MET' : 'NOT MET'}`,
  );

  const setup = [
    ['plugin:sql|load', { db }],
    ['plugin:sql|execute', { db, query: 'CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, title TEXT, body TEXT)', values: [] }],
    ['plugin:sql|execute', {
      db,
      query: `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
              INSERT INTO bench_rows (title, body) SELECT 'row ' || i, substr(hex(randomblob(500)), 1, 1000) FROM n`,
      values: [],
    }],
  ];
  for (const [cmd, args] of setup) {
    const answer = await shell.invoke(cmd, args);
    if (!answer.ok) throw new Error(`${cmd}: ${answer.error}`);
  }

  const selects = await shell.executeAsync(
    `const [runs, db, done] = arguments;
     const ipc = window.__VANTREL_IPC__;
     (async () => {
       const times = [];
       let rows = 0;
       for (let i = 0; i < runs; i++) {
         const start = performance.now();
         const result = await ipc.invoke('plugin:sql|select', { db, query: 'SELECT id, title, body FROM bench_rows', values: [] });
         times.push(performance.now() - start);
         rows = result.rows.length;
       }
       done({ times, rows });
     })().catch((e) => done(String(e)));`,
    [selectRuns, db],
  );
  if (typeof selects === 'string') throw new Error(selects);
  const select = median(selects.times);
  console.log(`plugin:sql|select of ${selects.rows} rows of about 1 KB, median of ${selectRuns}: ${select.toFixed(1)} ms` +
    `   bar: under 300 ms   ${select < 300 ? 'MET' : 'NOT MET'}`);
} finally {
  await shell.close();
}
