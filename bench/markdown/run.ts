// Markdown load and save speed, measured in Chromium (the engine stands in for the
// application's web view; its HTML parser is part of the load path).
// Run: cd spa && npx vite-node ../bench/markdown/run.ts
import { resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { withBenchPage } from '../browserPage';

const LOAD_FACTOR_BAR = 10;
const WRITE_MEDIAN_BAR_MS = 8;
const LARGE_WRITE_MEDIAN_BAR_MS = 2;
const LARGE_WRITE_P99_BAR_MS = 8;
// Other work on a shared machine moves single timings by a fifth.
const NOISE = 1.2;
const r = await withBenchPage({ chromium, build }, resolve(import.meta.dirname, 'page.ts'), 'MarkdownBench', (page) =>
  page.evaluate(() => (window as unknown as { MarkdownBench: { run: () => Record<string, number> } }).MarkdownBench.run()),
);

const fmt = (ms: number) => `${ms.toFixed(1)} ms`;
const verdict = (ok: boolean) => (ok ? 'ok' : 'OVER BAR');
console.log(`Body of ${(r.largeBytes / 1e6).toFixed(2)} MB, ${r.largeBlocks} blocks (median of 5 runs each)`);
console.log(`  markdown-it render to HTML   ${fmt(r.render)}`);
console.log(`  load into the editor document ${fmt(r.parse)}  = ${(r.parse / r.render).toFixed(1)}x  (bar ${LOAD_FACTOR_BAR}x)  ${verdict(r.parse <= LOAD_FACTOR_BAR * r.render)}`);
console.log(`  write back to Markdown       ${fmt(r.write)}  = ${(r.write / r.render).toFixed(1)}x  (bar ${LOAD_FACTOR_BAR}x)  ${verdict(r.write <= LOAD_FACTOR_BAR * r.render)}`);
console.log(`Body of ${(r.mediumBytes / 1e3).toFixed(0)} KB written back`);
console.log(`  after typing one character (median of 41 edits) ${fmt(r.writeAfterEdit)}  (bar ${WRITE_MEDIAN_BAR_MS} ms)  ${verdict(r.writeAfterEdit < WRITE_MEDIAN_BAR_MS)}`);
console.log(`  first write, nothing reused (median of 5, for reference) ${fmt(r.mediumCold)}`);
console.log(`Body of ${(r.largeBytes / 1e6).toFixed(2)} MB written back after typing one character (201 edits)`);
console.log(`  median ${fmt(r.largeWriteMedian)}  (bar ${LARGE_WRITE_MEDIAN_BAR_MS} ms)  ${verdict(r.largeWriteMedian < LARGE_WRITE_MEDIAN_BAR_MS)}`);
console.log(`  p99 ${fmt(r.largeWriteP99)}  (bar ${LARGE_WRITE_P99_BAR_MS} ms)  ${verdict(r.largeWriteP99 < LARGE_WRITE_P99_BAR_MS)}, slowest ${fmt(r.largeWriteMax)}`);
console.log('Repeated loads of a 20 KB body on one parser (medians of loads 1-20 and 81-100)');
console.log(`  first ${fmt(r.firstParses)}, last ${fmt(r.lastParses)}  (bar: not slower, within ${NOISE}x for timer noise)  ${verdict(r.lastParses <= NOISE * r.firstParses)}`);
