// The documents panel over 10,000 documents in 500 folders, every folder
// expanded: its first render, the frame after each folder's expansion, and the
// frames while the expanded tree (10,500 rows) is scrolled from top to bottom,
// in Debian's Chromium (with the page build's stylesheet) and in the page of
// the real shell (WebKitGTK). Bar: no frame over 16 ms.
// Run from spa/ after scripts/build.sh (the shell part is skipped without a built shell):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/library/documentsPanel.ts
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, cpus, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { startShell } from '../../shell/e2e/webdriver.mjs';
import { addBuiltStyles } from '../browserPage';
import { RENDERER_TRACE_CATEGORIES, rendererTasks } from '../rendererTrace';
import type { Figures, PanelResult } from './documentsPanelPage';

const FRAME_BAR_MS = 16;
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
    resolve: { alias: { react: join(spa, 'node_modules/react'), 'react-dom': join(spa, 'node_modules/react-dom') } },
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

const line = (label: string, f: Figures, bar = FRAME_BAR_MS) =>
  `  ${label.padEnd(44)} median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms (n=${f.count})${Number.isFinite(bar) ? `; bar ${bar} ms  ${f.max <= bar ? 'ok' : 'OVER BAR'}` : ''}`;

function report(engine: string, r: PanelResult) {
  console.log(`${engine}: ${r.documents} documents in ${r.folders} folders, ${r.rows} rows once expanded (machine load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores)`);
  console.log(`  first render: mount and first frame's work        ${r.firstRender.toFixed(1)} ms; bar ${FRAME_BAR_MS} ms  ${r.firstRender <= FRAME_BAR_MS ? 'ok' : 'OVER BAR'}`);
  console.log(line('expanding a folder: work of its frame', r.expandWork));
  console.log(line('scrolling 400 px a frame: work of each frame', r.scrollWork));
  console.log(line('  of which script (the panel\'s update)', r.scrollScript, Infinity));
  console.log(line('  of which style and layout', r.scrollStyleLayout, Infinity));
  console.log(line('  of which the rest (paint)', r.scrollRest, Infinity));
  // For reference: the frame-to-frame times include the wait for the 60 Hz display and anything else the machine runs.
  console.log(line('expanding a folder: click to next frame', r.expand, Infinity));
  console.log(line('scrolling: frame to frame', r.scroll, Infinity));
  console.log(`  scrolling frames that came more than one 60 Hz interval late: ${r.scrollMissed}`);
  console.log(`  last row in view after scrolling to the end: ${r.lastRowShown ? 'yes' : 'NO'}`);
}

// ENGINES=shell or ENGINES=chromium runs one of the two.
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
  await profiler?.send('Profiler.start');
  if (process.env.TRACE_FILE) await browser.startTracing(page, { categories: [...RENDERER_TRACE_CATEGORIES, 'blink.user_timing'] });
  report('Chromium', await page.evaluate(() => (window as unknown as { PanelBench: { run: () => Promise<PanelResult> } }).PanelBench.run()));
  if (process.env.TRACE_FILE) rendererTasks((await browser.stopTracing()).toString('utf8'));
  if (profiler) {
    const { profile } = (await profiler.send('Profiler.stop')) as { profile: { nodes: Array<{ id: number; callFrame: { functionName: string; lineNumber: number } }>; samples: number[]; timeDeltas: number[] } };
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
    await shell.execute(`window.PanelBench.run().then((result) => (window.panelBenchResult = result), (error) => (window.panelBenchResult = { error: String(error) }));`);
    let answer: PanelResult | { error: string } | null = null;
    while (!answer) {
      await new Promise((resolve) => setTimeout(resolve, 2000));
      answer = (await shell.execute(`return window.panelBenchResult ?? null;`)) as PanelResult | { error: string } | null;
    }
    if ('error' in answer) throw new Error(answer.error);
    report('Shell (WebKitGTK)', answer);
  } finally {
    await shell.close();
  }
}
