// Drawing and encoding the default cover at 2.35:1 in Chromium (the engine stands in for the application's web view).
// Run: cd spa && npx vite-node ../bench/covers/run.ts
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';

const BAR_MS = 100;

const outDir = mkdtempSync(join(tmpdir(), 'vantrel-cover-bench-'));
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: resolve(import.meta.dirname, '../../spa'),
    build: { outDir, emptyOutDir: true, minify: true, lib: { entry: resolve(import.meta.dirname, 'page.ts'), name: 'CoverBench', formats: ['iife'], fileName: () => 'bench.js' } },
  });
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><html><body></body></html>');
    await page.addScriptTag({ path: join(outDir, 'bench.js') });
    const r = await page.evaluate(() => (window as unknown as { CoverBench: { run: () => Promise<Record<string, number>> } }).CoverBench.run());
    const ok = r.median < BAR_MS && r.bytes > 0;
    console.log(`renderDefaultCover 2.35:1 -> ${r.width}x${r.height} JPEG of ${r.bytes} bytes: median ${r.median.toFixed(1)} ms of 15 (bar ${BAR_MS} ms) ${ok ? 'ok' : 'OVER BAR'}`);
    process.exitCode = ok ? 0 : 1;
  } finally {
    await browser.close();
  }
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
