// Full-text search of 10,000 documents in the real shell, signed in against
// the stand-in service on loopback: the header's search dialog is opened with
// Ctrl+K, a word found in one document is typed into it key by key, and the
// page's clock times from the moment the term settles (180 ms after the last
// key) to the next frame after the result row is drawn — the whole path
// through the query, the offline store and the shell's SQL plug-in (bar:
// median under 200 ms). The store's search call alone is printed beside it.
//
//   xvfb-run -a dbus-run-session -- node bench/search/shellSearch.mjs   (after scripts/build.sh)

import { cpus, loadavg } from 'node:os';
import { startDevService } from '../../shell/e2e/devservice.mjs';
import { inLibrary, signedInProfile, startSignedIn } from '../../shell/e2e/library.mjs';
import { median } from '../shell/common.mjs';

const COUNT = 10_000;
const RUNS = Number(process.env.RUNS ?? 15);
const SETTLE_MS = 180;
const BAR_MS = 200;

// The word of run r sits in exactly one document's body; no other term is a part of it.
const rareWord = (run) => `vesper${run}q`;
const holderOf = (run) => (run * 397 + 11) % COUNT;
const WORDS = 'the quiet river carried notes of spring across valleys where writers gather every morning'.split(' ');
const titleOf = (index) => `Note ${index} ${WORDS[index % WORDS.length]}`;

const service = await startDevService();
const { profile, accountId } = await signedInProfile(service, 'searcher');
const shell = await startSignedIn(profile);
try {
  // Rows as unsynced creations of the account: nothing pulls them away while the benchmark runs.
  await inLibrary(
    shell,
    `const [account, count, holders, words] = args;
     const paragraph = Array.from({ length: 250 }, (_, i) => words[(i * 13) % words.length]).join(' ');
     const db = await lib.database.openOfflineDatabase();
     for (let first = 0; first < count; first += 500) {
       const batch = [];
       for (let i = first; i < Math.min(count, first + 500); i++) {
         const at = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
         const rare = holders[i] === undefined ? '' : ' ' + holders[i];
         batch.push({ id: 'doc-' + i, title: 'Note ' + i + ' ' + words[i % words.length], content: '# Note ' + i + '\\n\\n' + paragraph + rare, at, order: i });
       }
       await db.execute(
         "INSERT INTO offline_documents (account_id, doc_id, title, theme, content, folder_id, local_revision, base_revision, created_at, updated_at, sync_state, change_seq, sort_order, cover_image_source, cover_prompt) " +
         "SELECT $1, value ->> 'id', value ->> 'title', 'minimal', value ->> 'content', NULL, 1, 0, value ->> 'at', value ->> 'at', 'create', 1, value ->> 'order', '', '' FROM json_each($2)",
         [account, JSON.stringify(batch)]);
     }`,
    [accountId, COUNT, Object.fromEntries(Array.from({ length: RUNS + 1 }, (_, run) => [holderOf(run), rareWord(run)])), WORDS],
  );
  await shell.waitFor('document.querySelector("header button[title^=\'Search\']") !== null', 15000);

  // The store's own call, for reference (the last word is kept for it).
  const storeMs = await inLibrary(
    shell,
    `const [word] = args; const times = [];
     for (let i = 0; i < 5; i++) {
       const start = performance.now();
       const { results } = await lib.store.desktopSearchDocuments(word, 20);
       times.push(performance.now() - start);
       if (results.length !== 1) throw new Error('found ' + results.length);
     }
     return times.sort((a, b) => a - b)[2];`,
    [rareWord(RUNS)],
  );

  const settledToShown = [];
  for (let run = 0; run < RUNS; run += 1) {
    const answer = await shell.executeAsync(
      `const [term, title, settleMs, done] = arguments;
       const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
       const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
       (async () => {
         window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', code: 'KeyK', ctrlKey: true, cancelable: true }));
         let input;
         while (!(input = document.querySelector('[role=dialog][aria-label="Search all documents"] input'))) await nextFrame();
         const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
         for (let n = 1; n <= term.length; n++) {
           setValue.call(input, term.slice(0, n));
           input.dispatchEvent(new Event('input', { bubbles: true }));
           if (n < term.length) await sleep(40);
         }
         const lastKey = performance.now();
         const shown = () => [...document.querySelectorAll('[role=option] [data-search-title]')].some((row) => row.textContent === title);
         await new Promise((resolve) => {
           const observer = new MutationObserver(() => { if (shown()) { observer.disconnect(); resolve(); } });
           observer.observe(document.querySelector('[role=dialog]'), { childList: true, subtree: true, characterData: true });
         });
         await nextFrame();
         const elapsed = performance.now() - lastKey - settleMs;
         window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }));
         while (document.querySelector('[role=dialog]')) await nextFrame();
         return elapsed;
       })().then(done, (error) => done({ error: String(error) }));`,
      [rareWord(run), titleOf(holderOf(run)), SETTLE_MS],
    );
    if (typeof answer !== 'number') throw new Error(answer.error);
    settledToShown.push(answer);
  }

  const sorted = [...settledToShown].sort((a, b) => a - b);
  console.log(`load average ${loadavg().map((load) => load.toFixed(1)).join(' ')} on ${cpus().length} cores`);
  console.log(`Full-text search of ${COUNT.toLocaleString('en')} documents in the shell (signed in; a word in one body)`);
  console.log(
    `  settled term to result shown   median ${median(sorted).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms (${RUNS} runs; bar: median under ${BAR_MS} ms)  ${median(sorted) < BAR_MS ? 'ok' : 'OVER BAR'}`,
  );
  console.log(`  the store's search call alone  median ${storeMs.toFixed(1)} ms (no bar)`);
} finally {
  await shell.close();
  await service.close();
}
