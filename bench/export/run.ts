// Export speed of the dialect's 1 MB document, measured in Chromium.
// Run: cd spa && npx vite-node ../bench/export/run.ts   (BYTES picks another size)
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { withBenchPage } from '../browserPage';

const BARS_MS = { markdown: 500, html: 3000, docx: 5000 };
const size = Number(process.env.BYTES ?? 1_000_000);

const r = await withBenchPage({ chromium, build }, resolve(import.meta.dirname, 'page.ts'), 'ExportBench', async (page) => {
  page.on('console', (message) => {
    if (message.type() === 'log') console.log(`  (page) ${message.text()}`);
  });
  return page.evaluate(
    (bytes) =>
      (window as unknown as { ExportBench: { run: (bytes: number) => Promise<Record<string, number> & { htmlPhases: Record<string, number> }> } }).ExportBench.run(
        bytes,
      ),
    size,
  );
});
const line = (label: string, ms: number, bar: number) =>
  console.log(`  ${label.padEnd(28)} ${ms.toFixed(0).padStart(6)} ms  (bar ${bar} ms)  ${ms < bar ? 'ok' : 'OVER BAR'}`);
console.log(`Exports of a ${(r.bytes / 1e6).toFixed(2)} MB body, ${r.blocks} blocks (medians)`);
line('Markdown', r.markdown, BARS_MS.markdown);
line('HTML page', r.html, BARS_MS.html);
console.log(`    ${Object.entries(r.htmlPhases).map(([name, ms]) => `${name} ${ms.toFixed(0)} ms`).join(', ')}`);
line(`Word with ${r.images} images`, r.docx, BARS_MS.docx);
console.log(`  load averages ${loadavg().map((load) => load.toFixed(1)).join(', ')}`);
