// The documents panel over 10,000 documents in 500 folders, every folder
// expanded: its first render, the frame after each folder's expansion, and the
// frames while the expanded tree (10,500 rows) is scrolled from top to bottom,
// in Debian's Chromium (with the page build's stylesheet) and in the page of
// the real shell (WebKitGTK). Bar: no frame over 16 ms.
// Run from spa/ after scripts/build.sh (the shell part is skipped without a built shell):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/library/documentsPanel.ts
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, cpus, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { startShell } from '../../shell/e2e/webdriver.mjs';
import { addBuiltStyles } from '../browserPage';
import { figures } from '../find/figures';
import { describeTasks, RENDERER_TRACE_CATEGORIES, rendererTasks } from '../rendererTrace';
import { startThreadClock, type ThreadClock } from '../threadClock';
import type { Figures, FirstRenderResult, PanelResult } from './documentsPanelPage';

const spa = resolve(import.meta.dirname, '../../spa');
const binary = process.env.VANTREL_BINARY ?? resolve(import.meta.dirname, '../../build/shell/vantrel');

const outDir = mkdtempSync(join(tmpdir(), 'vantrel-panel-bench-'));
let script: string;
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: spa,
    mode: 'production',
    esbuild: { jsx: 'automatic', jsxDev: false },
    // The page script mounts React itself: one copy, the page's own.
    resolve: { alias: { react: join(spa, 'node_modules/react'), 'react-dom': join(spa, 'node_modules/react-dom'), 'lucide-react': join(spa, 'node_modules/lucide-react') } },
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir,
      emptyOutDir: true,
      minify: !process.env.PROFILE,
      lib: { entry: resolve(import.meta.dirname, 'documentsPanelPage.ts'), name: 'PanelBench', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });
  script = readFileSync(join(outDir, 'bench.js'), 'utf8');
} finally {
  rmSync(outDir, { recursive: true, force: true });
}

// The page counts the frames over the same bar (its FRAME_BAR_MS).
const FRAME_BAR_MS = 16;

const line = (label: string, f: Figures, bar = FRAME_BAR_MS) =>
  `  ${label.padEnd(44)} median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms (n=${f.count})${Number.isFinite(bar) ? `, ${f.over} over ${bar} ms; bar ${bar} ms  ${f.max <= bar ? 'ok' : 'OVER BAR'}` : ''}`;

function report(engine: string, r: PanelResult | FirstRenderResult) {
  const { first } = r;
  console.log(`${engine}: ${r.documents} documents in ${r.folders} folders${'rows' in r ? `, ${r.rows} rows once expanded` : ''} (machine load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores)`);
  console.log(
    `  first render, mount to the rows painted: longest task or frame ${first.longest.toFixed(1)} ms, ${first.over} over ${FRAME_BAR_MS} ms; bar ${FRAME_BAR_MS} ms  ${first.longest <= FRAME_BAR_MS ? 'ok' : 'OVER BAR'}`,
  );
  console.log(`    the mount's own task ${first.mount.toFixed(1)} ms; rows painted ${first.total.toFixed(1)} ms after the mount, in frame ${first.frames}`);
  console.log(`    busy stretches and frames (ms after the mount): ${first.timeline}`);
  if (!('rows' in r)) return;
  console.log(line('expanding a folder: work of its frame', r.expandWork));
  console.log(line('scrolling 400 px a frame: work of each frame', r.scrollWork));
  console.log(line('  of which script (the panel\'s update)', r.scrollScript, Infinity));
  console.log(line('  of which style and layout', r.scrollStyleLayout, Infinity));
  console.log(line('  of which the rest (paint)', r.scrollRest, Infinity));
  if (r.scrollOver) console.log(`    frames over the bar (number of ${r.scrollWork.count}: work = script + style and layout + rest): ${r.scrollOver}`);
  // For reference: the frame-to-frame times include the wait for the 60 Hz display and anything else the machine runs.
  console.log(line('expanding a folder: click to next frame', r.expand, Infinity));
  console.log(line('scrolling: frame to frame', r.scroll, Infinity));
  console.log(`  scrolling frames that came more than one 60 Hz interval late: ${r.scrollMissed}`);
  console.log(`  last row in view after scrolling to the end: ${r.lastRowShown ? 'yes' : 'NO'}`);
  console.log('  for reference, the engine alone: a plain list of static text rows, scrolled the same way');
  console.log(line('  plain list: work of each frame', r.plainWork, Infinity));
  console.log(line('  plain list: frame to frame', r.plainFrames, Infinity));
}

/** CPU time (ms) of each thread name of a process (numbered names merged), from /proc. */
function threadTimes(pid: number): Map<string, number> {
  const times = new Map<string, number>();
  const tick = 1000 / 100; // USER_HZ
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/[-:]?[0-9]+$/, '');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    times.set(name, (times.get(name) ?? 0) + (Number(fields[11]) + Number(fields[12])) * tick);
  }
  return times;
}

/** How many memory mappings a process has. */
function mappingCount(pid: number): number {
  return readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').filter((line) => line !== '').length;
}

/** The web processes started below a process (the WebDriver's shell). */
function webProcesses(root: number): number[] {
  const parents = new Map<number, number>();
  const names = new Map<number, string>();
  for (const entry of readdirSync('/proc').filter((name) => /^[0-9]+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  const below = (pid: number): boolean => pid === root || (pid > 1 && below(parents.get(pid) ?? 0));
  return [...names].filter(([pid, name]) => name.startsWith('WebKitWebProces') && below(pid)).map(([pid]) => pid);
}

const PERF_HZ = 1999;

/** Where a sample of the page thread was: the library it ran in, or the kernel, or the script's compiled code. */
function sampleKind(dso: string): string {
  if (dso.includes('kernel')) return 'kernel';
  if (dso.includes('libwebkit2gtk')) return 'WebKit';
  if (dso.includes('libjavascriptcoregtk')) return 'JSC';
  if (dso.includes('perf-') || dso.includes('[unknown]')) return 'JS code';
  if (dso.includes('libc.so')) return 'libc';
  return 'other';
}

/**
 * The perf samples of the page thread (the web process's main thread) put in the page's frames: where each frame
 * over the bar spent its time, by library, in ms, beside the mean of all the frames.
 */
function perfFrameKinds(file: string, tid: number, frames: Array<[number, number, number?]>, label: string) {
  const script = spawnSync('perf', ['script', '-i', file, '--tid', String(tid), '-F', 'time,ip,sym,dso', '-G'], { encoding: 'utf8', maxBuffer: 1 << 30 });
  const samples = script.stdout
    .split('\n')
    .map((text) => /^\s*([0-9.]+):\s+[0-9a-f]+\s+(.*)\s+\((.*)\)\s*$/.exec(text))
    .filter((match) => match !== null)
    // The kernel writing out /proc/self/smaps: WebKit's periodic memory check, which reads and parses it on this thread.
    .map((match) => ({ at: Number(match[1]) * 1000, kind: sampleKind(match[3]), memoryCheck: match[2].includes('smap') }));
  const inFrame = frames.map(([start, end]) => samples.filter((sample) => sample.at >= start && sample.at < end));
  const perFrame = inFrame.map((inside) => {
    const kinds = new Map<string, number>();
    for (const sample of inside) kinds.set(sample.kind, (kinds.get(sample.kind) ?? 0) + 1000 / PERF_HZ);
    return kinds;
  });
  const describe = (kinds: Map<string, number>, divide = 1) =>
    [...kinds]
      .sort((a, b) => b[1] - a[1])
      .map(([kind, ms]) => `${kind} ${(ms / divide).toFixed(1)}`)
      .join(', ');
  const all = new Map<string, number>();
  for (const kinds of perFrame) for (const [kind, ms] of kinds) all.set(kind, (all.get(kind) ?? 0) + ms);
  console.log(`  ${label}, perf samples of the page thread per frame (ms): mean ${describe(all, frames.length)}`);
  const slow = frames
    .map(([start, end], index) => ({ index, wall: end - start, kinds: perFrame[index] }))
    .filter(({ wall }) => wall > FRAME_BAR_MS)
    .map(({ index, wall, kinds }) => `#${index + 1} ${wall.toFixed(0)}${inFrame[index].some((sample) => sample.memoryCheck) ? ' (memory check)' : ''}: ${describe(kinds)}`);
  if (slow.length > 0) console.log(`    frames over the bar: ${slow.join('; ')}`);
}

/** Records the web process's samples with `perf` (with call graphs) until stopped: the scroll's native profile. */
function startPerf(pid: number, file: string) {
  // Stamped with the wall clock, so that the samples can be put in the page's frames.
  const perf = spawn('perf', ['record', '-F', String(PERF_HZ), '-k', 'CLOCK_REALTIME', '-g', '-p', String(pid), '-o', file], { stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise<void>((resolve) => perf.once('exit', () => resolve()));
  let stopped = false;
  return {
    stop: async () => {
      if (!stopped) perf.kill('SIGINT');
      stopped = true;
      await exited;
    },
  };
}

/** Where the web process's CPU went per frame of a phase, busiest threads first. */
function perFrame(before: Map<string, number>, after: Map<string, number>, frames: number): string {
  return [...after]
    .map(([name, ms]) => [name, (ms - (before.get(name) ?? 0)) / frames] as const)
    .filter(([, ms]) => ms >= 0.5)
    .sort((a, b) => b[1] - a[1])
    .map(([name, ms]) => `${name} ${ms.toFixed(1)}`)
    .join(', ');
}

/**
 * The page thread's CPU time in each frame (read from outside the page; the page's own clock counts the waits for a
 * core that a loaded machine adds), and the frames over the bar by wall time with their CPU time and wait.
 */
function frameThreadTimes(clock: ThreadClock, label: string, frames: Array<[number, number, number?]>) {
  const times = frames.map(([start, end]) => clock.between(start, end));
  const read = times.filter((time) => time !== null);
  if (read.length === 0) {
    console.log(`  ${label}: the page thread's CPU time could not be read`);
    return;
  }
  const f = figuresOf(read.map((time) => time.cpu));
  const gaps = read.map((time) => time.gap).sort((a, b) => a - b);
  console.log(
    `  ${label.padEnd(42)} median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms (n=${f.count}), ${f.over} over ${FRAME_BAR_MS} ms ` +
      `(samples within ${gaps[Math.floor(gaps.length * 0.95)].toFixed(1)} ms of 95% of the frames' ends)`,
  );
  const slow = frames
    .map(([start, end, mounted], index) => ({ index, wall: end - start, mounted, time: times[index] }))
    .filter(({ wall, time }) => wall > FRAME_BAR_MS || (time?.cpu ?? 0) > FRAME_BAR_MS)
    .map(({ index, wall, mounted, time }) => `#${index + 1} ${wall.toFixed(0)}${time ? `=cpu ${time.cpu.toFixed(1)}+waited ${time.waited.toFixed(1)}` : ''}${mounted === undefined ? '' : ` (${mounted} rows)`}`);
  if (slow.length > 0) console.log(`    frames over the bar by wall or CPU time (wall = CPU + wait for a core + the rest unaccounted): ${slow.join(' ')}`);
}

/** The summary of a set of frame timings, with how many are over the bar. */
function figuresOf(samples: number[]) {
  return { ...figures(samples), over: samples.filter((ms) => ms > FRAME_BAR_MS).length };
}

/**
 * The thread time of the renderer's main-thread tasks in each phase the page marked (`<phase>` to `<phase>-end`):
 * what the panel costs Chromium, apart from the wait for a core that a loaded machine adds to the frames' wall time.
 */
function tracedPhases(traceText: string) {
  const tasks = rendererTasks(traceText);
  const marks = new Map<string, number>();
  for (const event of (JSON.parse(traceText) as { traceEvents: Array<{ name: string; cat?: string; ts: number }> }).traceEvents) {
    if (event.cat?.includes('blink.user_timing') && event.name.startsWith('panel-') && !marks.has(event.name)) marks.set(event.name, event.ts / 1000);
  }
  console.log(`  renderer main thread, thread time of each task (trace):`);
  for (const [phase, label] of [['panel-mount', 'first render'], ['panel-expand', 'expanding the folders'], ['panel-scroll', 'scrolling']] as const) {
    const [start, end] = [marks.get(phase), marks.get(`${phase}-end`)];
    const inPhase = start === undefined || end === undefined ? [] : tasks.filter((task) => task.start < end && task.start + task.wall > start);
    console.log(`    ${label.padEnd(22)} ${inPhase.length > 0 ? describeTasks(inPhase, FRAME_BAR_MS).line : 'not traced'}`);
  }
}

// ENGINES=shell or ENGINES=chromium runs one of the two; FIRST_ONLY=1 measures the first render alone; EXPAND=n
// expands only the first n folders (a shorter run while trying things; the bar holds for all of them).
const firstOnly = process.env.FIRST_ONLY ? 'first' : undefined;
const expandAtMost = process.env.EXPAND ? Number(process.env.EXPAND) : undefined;
const engines = (process.env.ENGINES ?? 'chromium,shell').split(',');
const browser = !engines.includes('chromium') ? null : await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
if (browser) try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  await page.setContent('<!doctype html><html><body></body></html>');
  await addBuiltStyles(page, join(spa, 'dist/assets'));
  page.on('console', (message) => console.log('page:', message.text()));
  page.on('pageerror', (error) => console.log('page error:', error.message));
  await page.addScriptTag({ content: script });
  const profiler = process.env.PROFILE ? await page.context().newCDPSession(page) : null;
  await profiler?.send('Profiler.enable');
  await profiler?.send('Profiler.setSamplingInterval', { interval: 100 });
  await profiler?.send('Profiler.start');
  await browser.startTracing(page, { categories: [...RENDERER_TRACE_CATEGORIES, 'blink.user_timing'] });
  report('Chromium', await page.evaluate((options) => (window as unknown as { PanelBench: { run: (pause: undefined, only?: 'first', expandAtMost?: number) => Promise<PanelResult | FirstRenderResult> } }).PanelBench.run(undefined, ...options), [firstOnly, expandAtMost] as const));
  tracedPhases((await browser.stopTracing()).toString('utf8'));
  if (profiler) {
    const { profile } = (await profiler.send('Profiler.stop')) as { profile: { nodes: Array<{ id: number; callFrame: { functionName: string; lineNumber: number } }>; samples: number[]; timeDeltas: number[] } };
    if (process.env.PROFILE_FILE) writeFileSync(process.env.PROFILE_FILE, JSON.stringify(profile));
    const self = new Map<string, number>();
    const byId = new Map(profile.nodes.map((node) => [node.id, node]));
    profile.samples.forEach((id, index) => {
      const frame = byId.get(id)!.callFrame;
      const key = `${frame.functionName || '(anonymous)'}:${frame.lineNumber}`;
      self.set(key, (self.get(key) ?? 0) + profile.timeDeltas[index] / 1000);
    });
    for (const [key, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  ${ms.toFixed(0).padStart(7)} ms  ${key}`);
  }
} finally {
  await browser.close();
}

if (!engines.includes('shell')) {
  // Chromium only.
} else if (!existsSync(binary)) {
  console.log(`Shell: skipped, no built shell at ${binary}`);
} else {
  // The shell's page already carries the page build's stylesheet.
  const shell = await startShell();
  try {
    await shell.execute(`${script}\nwindow.PanelBench = PanelBench;`);
    // The run takes minutes in the shell: it is started, then polled, so no single request waits that long.
    // It waits at each phase until told to go on, so the web process's threads are sampled around the scrolls.
    await shell.execute(`
      const pause = (phase) => new Promise((resolve) => {
        window.panelBenchAt = phase;
        const wait = () => (window.panelBenchGo === phase ? resolve() : setTimeout(wait, 20));
        wait();
      });
      window.PanelBench.run(pause, ${JSON.stringify(firstOnly)}, ${JSON.stringify(expandAtMost)}).then((result) => (window.panelBenchResult = result), (error) => (window.panelBenchResult = { error: String(error) }));`);
    const [web] = webProcesses(shell.driver.pid);
    const samples = new Map<string, Map<string, number>>();
    // The web process's mappings at each phase: WebKit's periodic memory check reads every one of them.
    const mappings = new Map<string, number>();
    // The page's thread (the web process's main thread) is sampled from the scroll to the end of the plain list.
    let clock: ThreadClock | null = null;
    let perf: { stop: () => Promise<void> } | null = null;
    let answer: PanelResult | FirstRenderResult | { error: string } | null = null;
    try {
      while (!answer) {
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const at = (await shell.execute(`return window.panelBenchGo === window.panelBenchAt ? null : window.panelBenchAt ?? null;`)) as string | null;
        if (at) {
          if (web) samples.set(at, threadTimes(web));
          if (web) mappings.set(at, mappingCount(web));
          if (web && at === 'scroll') clock = startThreadClock(web);
          if (web && at === 'scroll' && process.env.PERF_FILE) perf = startPerf(web, process.env.PERF_FILE);
          if (at === 'plain') await perf?.stop();
          await shell.execute(`window.panelBenchGo = window.panelBenchAt;`);
        }
        answer = (await shell.execute(`return window.panelBenchResult ?? null;`)) as PanelResult | FirstRenderResult | { error: string } | null;
      }
    } finally {
      await clock?.stop();
      await perf?.stop();
    }
    if ('error' in answer) throw new Error(answer.error);
    report('Shell (WebKitGTK)', answer);
    if (clock && 'scrollFrames' in answer) {
      frameThreadTimes(clock, 'scrolling: page thread CPU time of each frame', answer.scrollFrames);
      frameThreadTimes(clock, 'plain list: page thread CPU time of each frame', answer.plainFrameTimes);
    }
    if (web && process.env.PERF_FILE && 'scrollFrames' in answer) perfFrameKinds(process.env.PERF_FILE, web, answer.scrollFrames, 'scrolling');
    if (mappings.has('scroll') && mappings.has('plain'))
      console.log(`  web process mappings (each memory check reads them all from /proc/self/smaps): ${mappings.get('scroll')} when the scroll starts, ${mappings.get('plain')} when it ends`);
    const [scrolled, plain, end] = ['scroll', 'plain', 'end'].map((phase) => samples.get(phase));
    if (scrolled && plain && end && 'scrollWork' in answer) {
      // The web view paints without compositing, on the page's own thread; its IPC queue sends each painted update to the shell.
      console.log(`  web process CPU per frame (ms), by thread: panel scroll: ${perFrame(scrolled, plain, answer.scrollWork.count)}`);
      console.log(`    plain list: ${perFrame(plain, end, answer.plainWork.count)}`);
    }
  } finally {
    await shell.close();
  }
}
