// One autosave of a 1 MB body in the local library, through the real shell:
// the store's document write (sealing, the revision-checked UPDATE, the
// re-read) against a plain SQL plug-in write of the same text, in the same
// run. The store's code runs here in Node and hands each statement to the
// page over WebDriver; the figures are the plug-in's time measured in the page
// plus the store's own code, leaving out the WebDriver hop.
// Run from spa/ (after scripts/build.sh, or with VANTREL_BINARY set):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/editor/shellAutosave.ts
import { configureDesktopLocalMode } from '../../spa/src/library/localMode/localMode';
import { desktopCreateDocument, desktopUpdateDocument } from '../../spa/src/library/offline/store';
import { type ShellPage, useShellStore } from '../../spa/tests/library/shellStore';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { startShell } from '../../shell/e2e/webdriver.mjs';
import { mixedMarkdown } from '../markdown/corpus';

const RATIO_BAR = 3;
const ROUNDS = Number(process.env.ROUNDS ?? 7);
const timing = { pluginMs: 0, hopMs: 0 };

async function timed(run: () => Promise<unknown>): Promise<number> {
  timing.pluginMs = 0;
  timing.hopMs = 0;
  const start = performance.now();
  await run();
  return timing.pluginMs + (performance.now() - start - timing.hopMs);
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const shell = (await startShell({ timeouts: { script: 120000 } })) as ShellPage & { close(): Promise<void> };
try {
  const db = await useShellStore(shell, (pageMs, roundTripMs) => {
    timing.pluginMs += pageMs;
    timing.hopMs += roundTripMs;
  });
  await configureDesktopLocalMode('benchmark password');
  const body = mixedMarkdown(1_000_000).text;
  const { document } = await desktopCreateDocument({ title: 'Bench', content: body });
  await db.execute('CREATE TABLE bench_plain (id INTEGER PRIMARY KEY, content TEXT NOT NULL)', []);
  await db.execute('INSERT INTO bench_plain (id, content) VALUES (1, $1)', ['']);

  let revision = document.revision;
  const autosaves: number[] = [];
  const plainWrites: number[] = [];
  for (let round = 0; round <= ROUNDS; round += 1) {
    // Each round saves a body one character longer, as typing does.
    const text = `${body}${'x'.repeat(round + 1)}`;
    const autosave = await timed(async () => {
      revision = (await desktopUpdateDocument(document.docId, { title: 'Bench', content: text, expectedRevision: revision })).document.revision;
    });
    const plain = await timed(() => db.execute('UPDATE bench_plain SET content = $1 WHERE id = 1', [text]));
    // The first round warms both paths up.
    if (round === 0) continue;
    autosaves.push(autosave);
    plainWrites.push(plain);
  }
  const ratio = median(autosaves) / median(plainWrites);
  console.log(`Autosave of a ${(body.length / 1e6).toFixed(2)} MB body in the local library through the shell (median of ${ROUNDS})`);
  console.log(`  store write (seal, checked UPDATE, re-read)  ${median(autosaves).toFixed(1)} ms`);
  console.log(`  plain SQL plug-in write of the same text     ${median(plainWrites).toFixed(1)} ms`);
  console.log(`  ratio ${ratio.toFixed(2)}x (bar ${RATIO_BAR}x)  ${ratio <= RATIO_BAR ? 'ok' : 'OVER BAR'}`);
} finally {
  await shell.close();
}
