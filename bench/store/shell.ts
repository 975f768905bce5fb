// The store's list and search run against the real shell: every statement
// goes through the SQL plug-in inside the web view, driven by WebKitWebDriver.
// The store's code runs here in Node and hands each statement to the page;
// the figure printed is the plug-in's time measured in the page plus the
// store's own code, leaving out the WebDriver hop that carries each statement.
// Run from spa/ (after scripts/build.sh, or with VANTREL_BINARY set):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/store/shell.ts
import { setSessionAccountReader } from '../../spa/src/library/offline/account';
import type { SqlDatabase } from '../../spa/src/library/offline/sql';
import { desktopListDocuments, desktopSearchDocuments } from '../../spa/src/library/offline/store';
import { configureDesktopLocalMode, encryptDesktopLocalValue } from '../../spa/src/library/localMode/localMode';
import { type ShellPage, useShellStore } from '../../spa/tests/library/shellStore';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { startShell } from '../../shell/e2e/webdriver.mjs';

interface Shell extends ShellPage {
  close(): Promise<void>;
}

const timing = { pluginMs: 0, hopMs: 0 };

const WORDS = 'the quiet river carried notes of spring across valleys where writers gather every morning'.split(' ');
const PARAGRAPH = Array.from({ length: 250 }, (_, i) => WORDS[(i * 13) % WORDS.length]).join(' ');

async function seed(db: SqlDatabase, account: string, count: number, seal: (text: string) => Promise<string>) {
  for (let first = 0; first < count; first += 500) {
    const batch = [];
    for (let i = first; i < Math.min(count, first + 500); i += 1) {
      const at = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
      batch.push({
        id: `doc-${String(i).padStart(6, '0')}`,
        title: await seal(`Note ${i} ${WORDS[i % WORDS.length]}`),
        theme: await seal('minimal'),
        content: await seal(`# Note ${i}\n\n${PARAGRAPH}${i === count - 3 ? ' Zanzibar' : ''}`),
        empty: await seal(''),
        folder: i % 4 === 0 ? null : `folder-${i % 25}`,
        at,
        order: i % 50,
      });
    }
    await db.execute(
      `INSERT INTO offline_documents (account_id, doc_id, title, theme, content, folder_id, local_revision, base_revision,
         created_at, updated_at, sync_state, sort_order, cover_image_source, cover_prompt)
       SELECT $1, value ->> 'id', value ->> 'title', value ->> 'theme', value ->> 'content', value ->> 'folder', 1, 1,
         value ->> 'at', value ->> 'at', 'clean', value ->> 'order', value ->> 'empty', value ->> 'empty'
       FROM json_each($2)`,
      [account, JSON.stringify(batch)],
    );
  }
}

async function measure(label: string, barMs: number, run: () => Promise<unknown>, rounds = 5): Promise<void> {
  await run();
  const figures: { total: number; plugin: number }[] = [];
  for (let i = 0; i < rounds; i += 1) {
    timing.pluginMs = 0;
    timing.hopMs = 0;
    const start = performance.now();
    await run();
    const storeCodeMs = performance.now() - start - timing.hopMs;
    figures.push({ total: timing.pluginMs + storeCodeMs, plugin: timing.pluginMs });
  }
  figures.sort((a, b) => a.total - b.total);
  const median = figures[Math.floor(figures.length / 2)];
  console.log(
    `${label.padEnd(58)} median ${median.total.toFixed(1).padStart(7)} ms (plug-in ${median.plugin.toFixed(1)} ms)` +
      `  (bar < ${barMs} ms)  ${median.total < barMs ? 'ok' : 'OVER BAR'}`,
  );
}

const shell: Shell = await startShell({ timeouts: { script: 120000 } });
try {
  const db = await useShellStore(shell, (pageMs, roundTripMs) => {
    timing.pluginMs += pageMs;
    timing.hopMs += roundTripMs;
  });
  setSessionAccountReader(async () => 'bench-user');
  console.log('offline store through the shell SQL plug-in (WebKitGTK)');
  await seed(db, 'bench-user', 10000, async (text) => text);
  await measure('list 10,000 documents (signed in)', 100, () => desktopListDocuments());
  await measure('search 10,000 documents, rare word (full scan)', 200, () => desktopSearchDocuments('ZANZIBAR', 20));
  await configureDesktopLocalMode('benchmark password');
  await seed(db, 'local:v1', 1000, (text) => encryptDesktopLocalValue(text));
  await measure('list 1,000 documents (local, encrypted)', 100, () => desktopListDocuments());
  await measure('search 1,000 documents (local, encrypted), rare word', 200, () => desktopSearchDocuments('zanzibar', 20));
} finally {
  await shell.close();
}
