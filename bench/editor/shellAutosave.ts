// One autosave of a 1 MB body in the local library, in the real shell: the
// store's document write as the page makes it (sealing, the revision-checked
// UPDATE over the bridge, the answer) against a plain SQL plug-in write of the
// same text from the same page, in the same run. Both are timed inside the
// page, so the WebDriver hop that starts each one is left out.
// Run from spa/ (after scripts/build.sh, or with VANTREL_BINARY set):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/editor/shellAutosave.ts
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { setUpLocalLibrary } from '../../shell/e2e/editorActions.mjs';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { inLibrary } from '../../shell/e2e/library.mjs';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { startShell } from '../../shell/e2e/webdriver.mjs';
import { mixedMarkdown } from '../markdown/corpus';

const RATIO_BAR = 3;
const ROUNDS = Number(process.env.ROUNDS ?? 9);

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const shell = await startShell({ timeouts: { script: 300000 } });
try {
  await setUpLocalLibrary(shell, 'benchmark password');
  await shell.waitFor('typeof window.__VANTREL_TEST_LIBRARY__ === "function"', 15000);
  const body = mixedMarkdown(1_000_000).text;
  const { autosaves, plainWrites } = (await inLibrary(
    shell,
    `const [body, rounds] = args;
     const db = await lib.database.openOfflineDatabase();
     const { document } = await lib.store.desktopCreateDocument({ title: 'Bench', content: body });
     await db.execute('CREATE TABLE bench_plain (id INTEGER PRIMARY KEY, content TEXT NOT NULL)', []);
     await db.execute('INSERT INTO bench_plain (id, content) VALUES (1, $1)', ['']);
     let revision = document.revision;
     const autosaves = [];
     const plainWrites = [];
     for (let round = 0; round <= rounds; round += 1) {
       // Each round saves a body one character longer, as typing does.
       const text = body + 'x'.repeat(round + 1);
       let start = performance.now();
       revision = (await lib.store.desktopUpdateDocument(document.docId, { title: 'Bench', content: text, expectedRevision: revision })).document.revision;
       const autosave = performance.now() - start;
       start = performance.now();
       await db.execute('UPDATE bench_plain SET content = $1 WHERE id = 1', [text]);
       const plain = performance.now() - start;
       // The first round warms both paths up.
       if (round === 0) continue;
       autosaves.push(autosave);
       plainWrites.push(plain);
     }
     return { autosaves, plainWrites };`,
    [body, ROUNDS],
  )) as { autosaves: number[]; plainWrites: number[] };
  const ratio = median(autosaves) / median(plainWrites);
  console.log(`Autosave of a ${(body.length / 1e6).toFixed(2)} MB body in the local library, in the shell's page (median of ${ROUNDS})`);
  console.log(`  store write (seal, checked UPDATE, answer)  ${median(autosaves).toFixed(1)} ms`);
  console.log(`  plain SQL plug-in write of the same text    ${median(plainWrites).toFixed(1)} ms`);
  console.log(`  ratio ${ratio.toFixed(2)}x (bar ${RATIO_BAR}x)  ${ratio <= RATIO_BAR ? 'ok' : 'OVER BAR'}`);
} finally {
  await shell.close();
}
