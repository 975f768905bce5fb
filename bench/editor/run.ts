// Main-thread time per keystroke in the document editor holding a 1 MB body,
// measured in Chromium (standing in for the application's web view), and the
// script heap the loaded body holds.
// Run: cd spa && npx vite-node ../bench/editor/run.ts
// HEAP_SNAPSHOT=path writes a heap snapshot of the loaded editor before typing.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { addBuiltStyles, setSecureContent } from '../browserPage';

const MEDIAN_BAR_MS = 16;
const KEYSTROKES = Number(process.env.KEYSTROKES ?? 60);

const outDir = mkdtempSync(join(tmpdir(), 'vantrel-editor-bench-'));
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: resolve(import.meta.dirname, '../../spa'),
    esbuild: { jsx: 'automatic', jsxDev: false },
    // This page lives outside the page's package: its own imports resolve there.
    resolve: {
      alias: [
        { find: /^react-dom(\/.*)?$/, replacement: resolve(import.meta.dirname, '../../spa/node_modules/react-dom$1') },
        { find: /^react(\/.*)?$/, replacement: resolve(import.meta.dirname, '../../spa/node_modules/react$1') },
      ],
    },
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir,
      emptyOutDir: true,
      minify: true,
      lib: { entry: resolve(import.meta.dirname, 'page.tsx'), name: 'EditorBench', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    await setSecureContent(page, '<!doctype html><html><body><div id="root"></div></body></html>');
    await addBuiltStyles(page, outDir);
    await page.addScriptTag({ path: join(outDir, 'bench.js') });
    type Bench = { mount: () => Promise<void>; type: (n: number) => Promise<Record<string, number | boolean>> };
    const cdp = await page.context().newCDPSession(page);
    // The script heap in use once a full collection has run: what the page really holds.
    const heapAfterGc = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      return (await cdp.send('Runtime.getHeapUsage')).usedSize;
    };
    const heapBefore = await heapAfterGc();
    await page.evaluate(() => (window as unknown as { EditorBench: Bench }).EditorBench.mount());
    // Leaves the load's deferred work (counting, idle tasks) time to run and let go of what it held.
    await page.waitForTimeout(1500);
    const heapLoaded = await heapAfterGc();
    if (process.env.HEAP_SNAPSHOT) {
      const chunks: string[] = [];
      cdp.on('HeapProfiler.addHeapSnapshotChunk', ({ chunk }) => chunks.push(chunk));
      await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
      writeFileSync(process.env.HEAP_SNAPSHOT, chunks.join(''));
    }
    const r = await page.evaluate((count) => (window as unknown as { EditorBench: Bench }).EditorBench.type(count), KEYSTROKES);
    // The save's write fills the writer's caches, which stay for the next write.
    const heapWritten = await heapAfterGc();
    const ms = (value: unknown) => `${(value as number).toFixed(1)} ms`;
    console.log(`Document editor holding ${((r.bytes as number) / 1e6).toFixed(2)} MB, ${KEYSTROKES} keystrokes`);
    console.log(`  script heap after a collection: ${(heapBefore / 1e6).toFixed(1)} MB before mounting, ${(heapLoaded / 1e6).toFixed(1)} MB with the body loaded (+${((heapLoaded - heapBefore) / 1e6).toFixed(1)} MB), ${(heapWritten / 1e6).toFixed(1)} MB after typing and the save's write (+${((heapWritten - heapLoaded) / 1e6).toFixed(1)} MB)`);
    console.log(`  main thread per keystroke: median ${ms(r.median)} (bar ${MEDIAN_BAR_MS} ms) ${(r.median as number) < MEDIAN_BAR_MS ? 'ok' : 'OVER BAR'}, p95 ${ms(r.p95)}`);
    console.log(`  Markdown write when the save collects the text (once per pause in typing): ${ms(r.saveWrite)}`);
    console.log(`  the save carries every keystroke: ${r.sentLatest ? 'yes' : 'NO'}`);
  } finally {
    await browser.close();
  }
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
