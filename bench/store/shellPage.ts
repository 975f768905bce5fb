// Runs inside the real shell's page: the store's own code, on the page's own
// bridge, timed with the page's clock. Built as one script by shell.ts and
// handed to the page over WebDriver.
import { setSessionAccountReader } from '../../spa/src/library/offline/account';
import { openOfflineDatabase } from '../../spa/src/library/offline/database';
import { desktopListDocuments, desktopSearchDocuments } from '../../spa/src/library/offline/store';
import { configureDesktopLocalMode, encryptDesktopLocalValue } from '../../spa/src/library/localMode/localMode';

const WORDS = 'the quiet river carried notes of spring across valleys where writers gather every morning'.split(' ');
const PARAGRAPH = Array.from({ length: 250 }, (_, i) => WORDS[(i * 13) % WORDS.length]).join(' ');

async function seed(account: string, count: number, seal: (text: string) => Promise<string>): Promise<void> {
  const db = await openOfflineDatabase();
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

/** Milliseconds of each run, after one unmeasured warm-up run. */
async function time(runs: number, work: () => Promise<unknown>): Promise<number[]> {
  await work();
  const times: number[] = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    await work();
    times.push(performance.now() - start);
  }
  return times;
}

export async function signedIn(count: number, runs: number) {
  setSessionAccountReader(async () => 'bench-user');
  await seed('bench-user', count, async (text) => text);
  const { documents } = await desktopListDocuments();
  if (documents.length !== count) throw new Error(`listed ${documents.length} of ${count}`);
  const db = await openOfflineDatabase();
  return {
    list: await time(runs, () => desktopListDocuments()),
    search: await time(runs, () => desktopSearchDocuments('ZANZIBAR', 20)),
    listSelect: await time(runs, () => db.select(LIST_QUERY, ['bench-user'])),
    listCount: await time(runs, () => db.select(`SELECT count(*) FROM (${LIST_QUERY})`, ['bench-user'])),
  };
}

// The list's own statement, to show the plug-in's share of the list.
const LIST_QUERY = `SELECT doc_id, title, folder_id, sort_order, local_revision, created_at, updated_at FROM offline_documents
     WHERE account_id = $1 AND sync_state <> 'trash'
     ORDER BY folder_id IS NOT NULL, folder_id, sort_order, updated_at DESC, doc_id DESC`;

export async function local(count: number, runs: number) {
  await configureDesktopLocalMode('benchmark password');
  await seed('local:v1', count, (text) => encryptDesktopLocalValue(text));
  const { results } = await desktopSearchDocuments('zanzibar', 20);
  if (results.length !== 1) throw new Error(`found ${results.length} documents, expected 1`);
  return {
    list: await time(runs, () => desktopListDocuments()),
    search: await time(runs, () => desktopSearchDocuments('zanzibar', 20)),
  };
}
