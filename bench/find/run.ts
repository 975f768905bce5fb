// Find-and-replace and column dragging speed, measured in Chromium (the engine stands in for
// the application's web view).
// Run: cd spa && npx vite-node ../bench/find/run.ts
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { addBuiltStyles, setSecureContent } from '../browserPage';
import type { Figures, run as runPage } from './page';

const KEYSTROKE_BAR_MS = 50;
const REPLACE_BAR_MS = 200;
const FRAME_BAR_MS = 16;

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
      minify: true,
      lib: { entry: resolve(import.meta.dirname, 'page.ts'), name: 'FindBench', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });

  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    await setSecureContent(page, '<!doctype html><html><body></body></html>');
    await addBuiltStyles(page, outDir);
    await page.addScriptTag({ path: join(outDir, 'bench.js') });
    type Result = Awaited<ReturnType<typeof runPage>>;
    const r = await page.evaluate(() => (window as unknown as { FindBench: { run: () => Promise<Result> } }).FindBench.run());

    const line = (label: string, f: Figures, bar: number, value = f.p95) =>
      console.log(
        `  ${label.padEnd(58)} median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms (n=${f.count}; bar ${bar} ms)  ${value < bar ? 'ok' : 'OVER BAR'}`,
      );
    console.log(`Body of ${(r.bytes / 1e6).toFixed(2)} MB`);
    line('each keystroke in the query field', r.queryKeystrokes, KEYSTROKE_BAR_MS);
    line(`each keystroke in the body, "${r.busyQuery}" active (${r.busyTotal} matches)`, r.bodyKeystrokes, KEYSTROKE_BAR_MS);
    line('each keystroke in the body, no query (reference, no bar)', r.plainKeystrokes, Infinity);
    line(`replace-all of ${r.replaced} matches, one step`, r.replaceAll, REPLACE_BAR_MS);
    line('its undo', r.undo, REPLACE_BAR_MS);
    console.log(`Dragging a column of a 50-row table (stored width ${r.storedWidth} px)`);
    line('work per frame', r.dragFrames, FRAME_BAR_MS, r.dragFrames.max);
  } finally {
    await browser.close();
  }
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
