// Find-and-replace and column dragging speed, measured in Chromium (the engine stands in for
// the application's web view).
// Run: cd spa && npx vite-node ../bench/find/run.ts
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Page } from 'playwright-core';
import { build } from 'vite';
import { addBuiltStyles, setSecureContent } from '../browserPage';
import { describeTasks, RENDERER_TRACE_CATEGORIES, rendererTasks, type RendererTask } from '../rendererTrace';
import type { Figures } from './figures';
import type { run as runPage } from './page';

const KEYSTROKE_BAR_MS = 50;
const REPLACE_BAR_MS = 200;
const FRAME_BAR_MS = 16;

interface CpuProfile {
  nodes: Array<{ id: number; callFrame: { functionName: string; url: string; lineNumber: number } }>;
  samples: number[];
  timeDeltas: number[];
}

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  dur?: number;
  args?: { name?: string };
}

/** The heaviest functions by own time. */
function printProfile(profile: CpuProfile) {
  const self = new Map<string, number>();
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  profile.samples.forEach((id, index) => {
    const frame = byId.get(id)!.callFrame;
    const key = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.lineNumber}`;
    self.set(key, (self.get(key) ?? 0) + profile.timeDeltas[index] / 1000);
  });
  for (const [key, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 20)) console.log(`    ${ms.toFixed(0).padStart(6)} ms  ${key}`);
}

/** The renderer main thread's time by kind of work (script, style, layout, paint, collection). */
function printTrace(text: string) {
  const events = (JSON.parse(text) as { traceEvents: TraceEvent[] }).traceEvents;
  const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const kinds = ['FunctionCall', 'v8.callFunction', 'UpdateLayoutTree', 'Layout', 'PrePaint', 'Paint', 'Layerize', 'Commit', 'MajorGC', 'MinorGC', 'V8.GC_MC_BACKGROUND_MARKING'];
  const sums = new Map<string, number>();
  for (const event of events) {
    if (event.ph !== 'X' || !main.has(`${event.pid}:${event.tid}`) || !kinds.includes(event.name)) continue;
    sums.set(event.name, (sums.get(event.name) ?? 0) + (event.dur ?? 0) / 1000);
  }
  console.log(`    ${[...sums].map(([name, ms]) => `${name} ${ms.toFixed(0)} ms`).join(', ')}`);
}

/**
 * The renderer's main-thread tasks while the column is dragged, from a trace: their thread time
 * is the work itself, the rest of their wall time is waiting for a core on a shared machine.
 */
function traceDrag(page: Page, done: (tasks: RendererTask[]) => void) {
  return page.exposeFunction('benchPhase', async (name: string) => {
    const browser = page.context().browser()!;
    if (name === 'column drag') await browser.startTracing(page, { categories: RENDERER_TRACE_CATEGORIES });
    else if (name === 'end') done(rendererTasks((await browser.stopTracing()).toString()));
  });
}

/**
 * PROFILE=cpu prints each part's heaviest functions, PROFILE=trace its main-thread time by kind
 * of work (layout and style nested in a script's call are counted in both).
 */
async function profileParts(page: Page, mode: string) {
  const session = await page.context().newCDPSession(page);
  if (mode === 'cpu') await session.send('Profiler.enable');
  let current: string | null = null;
  await page.exposeFunction('benchPhase', async (name: string) => {
    if (current) {
      console.log(`  ${current}:`);
      if (mode === 'cpu') {
        const { profile } = (await session.send('Profiler.stop')) as { profile: CpuProfile };
        if (process.env.PROFILE_DIR) writeFileSync(join(process.env.PROFILE_DIR, `${current.replace(/\W+/g, '-')}.cpuprofile`), JSON.stringify(profile));
        printProfile(profile);
      }
      else printTrace((await page.context().browser()!.stopTracing()).toString());
    }
    current = name === 'end' ? null : name;
    if (!current) return;
    if (mode === 'cpu') await session.send('Profiler.start');
    else await page.context().browser()!.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8'] });
  });
}

const outDir = mkdtempSync(join(tmpdir(), 'vantrel-find-bench-'));
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: resolve(import.meta.dirname, '../../spa'),
    // The page mounts an editor itself; the framework resolves from the page's own packages.
    resolve: { alias: { '@tiptap/core': resolve(import.meta.dirname, '../../spa/node_modules/@tiptap/core') } },
    build: {
      outDir,
      emptyOutDir: true,
      minify: !process.env.PROFILE,
      lib: { entry: resolve(import.meta.dirname, 'page.ts'), name: 'FindBench', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });

  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    let dragTasks: RendererTask[] = [];
    if (process.env.PROFILE) await profileParts(page, process.env.PROFILE);
    else await traceDrag(page, (tasks) => (dragTasks = tasks));
    await setSecureContent(page, '<!doctype html><html><body></body></html>');
    await addBuiltStyles(page, outDir);
    await page.addScriptTag({ path: join(outDir, 'bench.js') });
    type Result = Awaited<ReturnType<typeof runPage>>;
    const r = await page.evaluate(() => (window as unknown as { FindBench: { run: () => Promise<Result> } }).FindBench.run());

    const line = (label: string, f: Figures, bar: number, value = f.p95) => {
      console.log(
        `  ${label.padEnd(58)} median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms (n=${f.count}; bar ${bar} ms)  ${value < bar ? 'ok' : 'OVER BAR'}`,
      );
    };
    console.log(`Body of ${(r.bytes / 1e6).toFixed(2)} MB (machine load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores)`);
    line('each keystroke in the query field', r.queryKeystrokes, KEYSTROKE_BAR_MS);
    line(`each keystroke in the body, "${r.busyQuery}" active (${r.busyTotal} matches)`, r.bodyKeystrokes, KEYSTROKE_BAR_MS);
    line('each keystroke in the body, no query (reference, no bar)', r.plainKeystrokes, Infinity);
    line(`replace-all of ${r.replaced} matches, one step`, r.replaceAll, REPLACE_BAR_MS);
    line('its undo', r.undo, REPLACE_BAR_MS);
    console.log(`Dragging a column of a 50-row table (stored width ${r.storedWidth} px)`);
    line('work per frame', r.dragFrames, FRAME_BAR_MS, r.dragFrames.max);
    if (dragTasks.length > 0) console.log(`  traced: ${describeTasks(dragTasks, FRAME_BAR_MS).line}`);
  } finally {
    await browser.close();
  }
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
