// Offline store speed: listing and searching a large signed-in library and an
// encrypted local library, and the cost of one password derivation.
// Run from spa/: npx vite-node ../bench/store/run.ts
import { setSessionAccountReader } from '../../spa/src/library/offline/account';
import { setOfflineDatabaseLoader } from '../../spa/src/library/offline/database';
import { desktopListDocuments, desktopSearchDocuments } from '../../spa/src/library/offline/store';
import { deriveLocalModeKeys, LOCAL_MODE_ITERATIONS } from '../../spa/src/library/localMode/envelope';
import {
  configureDesktopLocalMode,
  encryptDesktopLocalValue,
  leaveDesktopLocalMode,
  lockDesktopLocalMode,
  unlockDesktopLocalMode,
} from '../../spa/src/library/localMode/localMode';
import { provideLocalStorage } from '../../spa/tests/library/memoryLocalStorage';
import { createSqliteDatabase, type SqliteTestDatabase } from '../../spa/tests/library/sqliteDatabase';

provideLocalStorage();

const WORDS = 'the quiet river carried notes of spring across valleys where writers gather every morning'.split(' ');
function paragraph(seed: number, words: number): string {
  let text = '';
  for (let i = 0; i < words; i += 1) text += `${WORDS[(seed * 7 + i * 13) % WORDS.length]} `;
  return text;
}

async function seed(db: SqliteTestDatabase, account: string, count: number, seal: (text: string) => Promise<string>) {
  const insert = db.raw.prepare(
    `INSERT INTO offline_documents (account_id, doc_id, title, theme, content, folder_id, local_revision, base_revision,
       created_at, updated_at, sync_state, sort_order, cover_image_source, cover_prompt)
     VALUES (?, ?, ?, ?, ?, ?, 1, 1, ?, ?, 'clean', ?, ?, ?)`,
  );
  const rows = [];
  for (let i = 0; i < count; i += 1) {
    const content = `# Note ${i}\n\n${paragraph(i, 250)}${i === count - 3 ? 'Zanzibar ' : ''}`;
    const at = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
    rows.push([
      account,
      `doc-${String(i).padStart(6, '0')}`,
      await seal(`Note ${i} ${WORDS[i % WORDS.length]}`),
      await seal('minimal'),
      await seal(content),
      i % 4 === 0 ? null : `folder-${i % 25}`,
      at,
      at,
      i % 50,
      await seal(''),
      await seal(''),
    ]);
  }
  db.raw.transaction(() => rows.forEach((row) => insert.run(...row)))();
}

async function measure(label: string, barMs: number, run: () => Promise<unknown>, rounds = 7): Promise<void> {
  await run();
  const times: number[] = [];
  for (let i = 0; i < rounds; i += 1) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const verdict = median < barMs ? 'ok' : 'OVER BAR';
  console.log(`${label.padEnd(58)} median ${median.toFixed(1).padStart(7)} ms  (bar < ${barMs} ms)  ${verdict}`);
}

async function main(): Promise<void> {
  console.log('offline store on better-sqlite3 (Node ' + process.version + ')');
  const db = createSqliteDatabase();
  setOfflineDatabaseLoader(async () => db);
  setSessionAccountReader(async () => 'bench-user');

  await seed(db, 'bench-user', 10000, async (text) => text);
  await seed(db, 'someone-else', 2000, async (text) => text);
  await measure('list 10,000 documents (signed in)', 100, () => desktopListDocuments());
  await measure('search 10,000 documents, rare word (full scan)', 200, () => desktopSearchDocuments('ZANZIBAR', 20));
  await measure('search 10,000 documents, common word', 200, () => desktopSearchDocuments('Valleys', 20));

  await configureDesktopLocalMode('benchmark password');
  await seed(db, 'local:v1', 1000, (text) => encryptDesktopLocalValue(text));
  await measure('list 1,000 documents (local, encrypted)', 100, () => desktopListDocuments());
  await measure('search 1,000 documents (local, encrypted), rare word', 200, () => desktopSearchDocuments('zanzibar', 20));

  const salt = crypto.getRandomValues(new Uint8Array(16));
  await measure(`one PBKDF2-SHA-256 derivation (${LOCAL_MODE_ITERATIONS} iterations)`, 1000, () =>
    deriveLocalModeKeys('benchmark password', salt, LOCAL_MODE_ITERATIONS), 3);
  lockDesktopLocalMode();
  await measure('unlock (read configuration, derive, verify)', 1000, () => unlockDesktopLocalMode('benchmark password'), 3);
  leaveDesktopLocalMode();
  console.log('through the shell SQL plug-in: not measured here (needs the shell driven by WebDriver)');
}

await main();
