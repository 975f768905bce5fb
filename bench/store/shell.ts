// The store's list and search in the page of the real shell: the store's own
// code is built into one script, handed to the page over WebDriver and run
// there on the page's bridge and the shell's SQL plug-in; the page's clock
// times each call. Bars: listing 10,000 signed-in documents, median under
// 50 ms and no run over 100 ms; searching 1,000 encrypted local documents
// well under 200 ms.
// Run from spa/ (after scripts/build.sh, or with VANTREL_BINARY set):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/store/shell.ts
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { startShell } from '../../shell/e2e/webdriver.mjs';

const RUNS = Number(process.env.RUNS ?? 21);

interface Shell {
  execute(script: string, args?: unknown[]): Promise<unknown>;
  executeAsync(script: string, args?: unknown[]): Promise<unknown>;
  close(): Promise<void>;
}

interface Figures {
  list: number[];
  search: number[];
  listSelect: number[];
  listCount: number[];
}

const outDir = mkdtempSync(join(tmpdir(), 'vantrel-store-bench-'));
let script: string;
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: resolve(import.meta.dirname, '../../spa'),
    build: {
      outDir,
      emptyOutDir: true,
      minify: true,
      lib: { entry: resolve(import.meta.dirname, 'shellPage.ts'), name: 'StoreBench', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });
  script = readFileSync(join(outDir, 'bench.js'), 'utf8');
} finally {
  rmSync(outDir, { recursive: true, force: true });
}

const sorted = (values: number[]) => [...values].sort((a, b) => a - b);
const median = (values: number[]) => sorted(values)[Math.floor(values.length / 2)];
const max = (values: number[]) => sorted(values)[values.length - 1];
const verdict = (ok: boolean) => (ok ? 'ok' : 'OVER BAR');

function report(label: string, times: number[], medianBar: number, maxBar?: number) {
  const m = median(times);
  const top = max(times);
  const ok = m < medianBar && (maxBar === undefined || top <= maxBar);
  const bars = `median < ${medianBar} ms${maxBar === undefined ? '' : `, every run <= ${maxBar} ms`}`;
  console.log(
    `${label.padEnd(52)} median ${m.toFixed(1).padStart(6)} ms  max ${top.toFixed(1).padStart(6)} ms  (${RUNS} runs; bar ${bars})  ${verdict(ok)}`,
  );
}

const shell: Shell = await startShell({ timeouts: { script: 300000 } });
try {
  await shell.execute(`${script}\nwindow.StoreBench = StoreBench;`);
  const run = async (name: string, count: number): Promise<Figures> => {
    const answer = (await shell.executeAsync(
      `const [name, count, runs, done] = arguments;
       window.StoreBench[name](count, runs).then(done, (error) => done({ error: String(error) }));`,
      [name, count, RUNS],
    )) as Figures | { error: string };
    if ('error' in answer) throw new Error(answer.error);
    return answer;
  };
  console.log('offline store in the page of the real shell (WebKitGTK), timed by the page');
  const signedIn = await run('signedIn', 10000);
  report('list 10,000 documents (signed in)', signedIn.list, 50, 100);
  console.log(`  of which the list's SELECT through the bridge: median ${median(signedIn.listSelect).toFixed(1)} ms, the same SELECT counted in SQLite: ${median(signedIn.listCount).toFixed(1)} ms`);
  report('search 10,000 documents, rare word (full scan)', signedIn.search, 200);
  const local = await run('local', 1000);
  report('list 1,000 documents (local, encrypted)', local.list, 100);
  report('search 1,000 documents (local, encrypted), rare word', local.search, 200);
} finally {
  await shell.close();
}
