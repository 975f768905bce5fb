// Import in Chromium (the engine that stands in for the application's web view),
// on a production build of the transfer harness with its real module workers:
// unzipping a 100 MB archive in the archive worker, and re-encoding a 12 MB
// photo to within 10 MiB.
// Run: cd spa && npx vite-node ../bench/transfer/run.ts   (RUNS sets the number of runs, default 3)
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { build } from 'vite';

const UNZIP_BAR_MS = 3000;
const RECOMPRESS_BAR_MS = 2000;
const RUNS = Number(process.env.RUNS ?? 3);
const spa = resolve(import.meta.dirname, '../../spa');
const TYPES: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript' };

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const outDir = mkdtempSync(join(tmpdir(), 'vantrel-transfer-bench-'));
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname));
  try {
    const body = readFileSync(join(outDir, path));
    response.writeHead(200, { 'Content-Type': TYPES[extname(path)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
try {
  await build({
    root: spa,
    configFile: join(spa, 'vite.config.ts'),
    logLevel: 'warn',
    publicDir: false,
    build: { outDir, emptyOutDir: true, rollupOptions: { input: join(spa, 'e2e/transferHarness.html') } },
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  if (!address || typeof address === 'string') throw new Error('no port');
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--no-sandbox', '--headless'] });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${address.port}/e2e/transferHarness.html`);
    await page.waitForFunction(() => Boolean(window.transferHarness));

    const archiveBytes = await page.evaluate(() => window.transferHarness.makeArchive(100));
    const unzips: number[] = [];
    let entries = 0;
    for (let run = 0; run < RUNS; run += 1) {
      const read = await page.evaluate(() => window.transferHarness.readArchive());
      unzips.push(read.ms);
      entries = read.entries;
    }
    const workers = await page.evaluate(() => window.transferHarness.counts.workers);
    const unzip = median(unzips);
    const unzipOk = unzip < UNZIP_BAR_MS && workers.every((name) => name === 'importArchive.worker');
    console.log(
      `unzip of a ${(archiveBytes / 1e6).toFixed(1)} MB archive (${entries} entries) in the archive worker: median ${unzip.toFixed(0)} ms of ${RUNS} ` +
        `(bar ${UNZIP_BAR_MS} ms) ${unzipOk ? 'ok' : 'OVER BAR'}`,
    );

    const photoBytes = await page.evaluate(() => window.transferHarness.makeImage(4600, 3050, 'image/jpeg', 0.97));
    const encodings: number[] = [];
    let result: { name: string; type: string; size: number } | null = null;
    for (let run = 0; run < RUNS; run += 1) {
      const prepared = await page.evaluate(() => window.transferHarness.prepare());
      if ('error' in prepared) throw new Error(prepared.error);
      encodings.push(prepared.ms);
      result = prepared;
    }
    const recompress = median(encodings);
    const recompressOk = recompress < RECOMPRESS_BAR_MS && result!.size <= 10 * 1024 * 1024;
    console.log(
      `re-encoding a ${(photoBytes / 1e6).toFixed(1)} MB JPEG photo (4600x3050) in the image worker to ${result!.type} of ${(result!.size / 1e6).toFixed(1)} MB: ` +
        `median ${recompress.toFixed(0)} ms of ${RUNS} (bar ${RECOMPRESS_BAR_MS} ms) ${recompressOk ? 'ok' : 'OVER BAR'}`,
    );
    process.exitCode = unzipOk && recompressOk ? 0 : 1;
  } finally {
    await browser.close();
  }
} finally {
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
