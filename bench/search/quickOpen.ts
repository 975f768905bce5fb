// Quick open over 10,000 titles in Chromium (standing in for the application's
// web view), with the page's own style sheet: each keystroke in the dialog's
// input — filtering the titles, drawing up to 50 rows and marking the typed
// text — measured from the input event to layout done (bar: under 16 ms), and
// to the next painted frame.
// Run: cd spa && npx vite-node ../bench/search/quickOpen.ts
import { mkdtempSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import tailwindcss from '@tailwindcss/vite';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { addBuiltStyles } from '../browserPage';
import type { Figures, run as runPage } from './quickOpenPage';

const COUNT = 10_000;
const BAR_MS = 16;
// Typed letter by letter and erased again: broad words (thousands of matches), narrow ones and none.
const WORDS = ['notes 12', 'harbour', 'quiet winter', 'lantern 9999', 'zzz', 'r', 'meadow orchard'];

const outDir = mkdtempSync(join(tmpdir(), 'vantrel-quick-open-bench-'));
try {
  await build({
    configFile: false,
    mode: 'production',
    logLevel: 'warn',
    root: resolve(import.meta.dirname, '../../spa'),
    plugins: [tailwindcss()],
    esbuild: { jsx: 'automatic', jsxDev: false },
    define: { 'process.env.NODE_ENV': '"production"' },
    // The page lives outside spa/: its packages are the page's own.
    resolve: { dedupe: ['react', 'react-dom', '@tanstack/react-query', '@tanstack/react-router', 'lucide-react'] },
    build: {
      outDir,
      emptyOutDir: true,
      minify: true,
      rollupOptions: {
        onwarn: (warning, warn) => {
          if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
        },
      },
      lib: { entry: resolve(import.meta.dirname, 'quickOpenPage.tsx'), name: 'QuickOpenBench', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    page.on('pageerror', (error) => console.error('page error:', error.message));
    await page.setContent('<!doctype html><html><body></body></html>');
    await addBuiltStyles(page, outDir);
    await page.addScriptTag({ path: join(outDir, 'bench.js') });
    const result = await page.evaluate(
      ([count, words]) => (window as unknown as { QuickOpenBench: { run: typeof runPage } }).QuickOpenBench.run(count, words),
      [COUNT, WORDS] as [number, string[]],
    );
    const line = (label: string, f: Figures, bar?: number) =>
      console.log(
        `  ${label.padEnd(40)} median ${f.median.toFixed(2)} ms, p95 ${f.p95.toFixed(2)} ms, max ${f.max.toFixed(2)} ms (n=${f.count}` +
          (bar === undefined ? '; no bar)' : `; bar: every one under ${bar} ms)  ${f.max < bar ? 'ok' : 'OVER BAR'}`),
      );
    if (result.stale > 0) throw new Error(`${result.stale} keystrokes were timed before their rows were drawn`);
    console.log(`load average ${loadavg().map((load) => load.toFixed(1)).join(' ')} on ${cpus().length} cores`);
    console.log(`Quick open over ${COUNT.toLocaleString('en')} titles (up to ${result.rowsSeen} rows shown${result.more ? ', with the "more" hint' : ''})`);
    line('keystroke: filter, rows, marks, layout', result.best, BAR_MS);
    console.log('    (each keystroke\'s best of three passes over the same typing; every timing of those passes below)');
    line('every keystroke timing', result.work);
    line('of which filtering the titles alone', result.filter);
    line('first pass after opening', result.cold);
    line('keystroke to the next painted frame', result.toPaint);
  } finally {
    await browser.close();
  }
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
