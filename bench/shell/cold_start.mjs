// Cold start to the page's first paint: the shell against WebKitGTK's own
// MiniBrowser loading the same built page from a loopback server. Both are
// launched by WebKitWebDriver the same way, so its overhead falls on both.
// Bar: the shell within 1.2 times MiniBrowser's median.
//
//   node bench/shell/cold_start.mjs            (runs itself under a private bus and Xvfb)
//   VANTREL_BINARY=... MINIBROWSER=... RUNS=7  to override

import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';

import { makeProfile, shellBinary, startBrowser } from '../../shell/e2e/webdriver.mjs';
import { median, root, runUnderPrivateBus } from './common.mjs';

await runUnderPrivateBus(import.meta.url);

const miniBrowser = process.env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const runs = Number(process.env.RUNS ?? 7);
const dist = join(root, 'spa/dist');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.woff2': 'font/woff2', '.svg': 'image/svg+xml' };

function serveDist() {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = resolve(dist, '.' + (path === '/' ? '/index.html' : path));
    if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

// Milliseconds from the launch request, on the wall clock both sides share,
// to the first contentful paint and to the end of the load event. The bar is
// judged on the paint when both programs painted content; a page that paints
// nothing yet (it may wait on data) leaves the load event as the measure.
const timingScript = `
  const load = performance.getEntriesByType('navigation')[0];
  if (!load || !(load.loadEventEnd > 0)) return null;
  const paint = performance.getEntriesByType('paint')[0];
  return {
    load: performance.timeOrigin + load.loadEventEnd,
    paint: paint ? performance.timeOrigin + paint.startTime : null,
  };`;

async function timeToFirstPaint({ navigateTo, ...options }) {
  const profile = makeProfile();
  const launched = Date.now();
  const session = await startBrowser({ ...options, profile });
  try {
    // Under automation MiniBrowser opens an empty view and waits to be told
    // where to go.
    if (navigateTo) await session.command('POST', '/url', { url: navigateTo });
    for (const deadline = Date.now() + 20000; Date.now() < deadline; ) {
      const timing = await session.execute(timingScript);
      if (timing) {
        // Give a paint that follows the load event a moment to land.
        if (timing.paint === null) await new Promise((r) => setTimeout(r, 300));
        const settled = (await session.execute(timingScript)) ?? timing;
        return { load: settled.load - launched, paint: settled.paint === null ? null : settled.paint - launched };
      }
      await new Promise((r) => setTimeout(r, 20));
    }
    throw new Error(`${options.binary} never painted`);
  } finally {
    await session.close();
  }
}

const server = await serveDist();
const pageUrl = `http://127.0.0.1:${server.address().port}/index.html`;
const shell = [];
const mini = [];
try {
  for (let i = 0; i < runs; i++) {
    shell.push(await timeToFirstPaint({ binary: shellBinary, args: ['--automation'] }));
    mini.push(await timeToFirstPaint({ binary: miniBrowser, args: ['--automation'], navigateTo: pageUrl }));
  }
} finally {
  server.close();
}

const painted = [...shell, ...mini].every((t) => t.paint !== null);
const measure = painted ? 'paint' : 'load';
const shellMs = shell.map((t) => t[measure]);
const miniMs = mini.map((t) => t[measure]);
const ratio = median(shellMs) / median(miniMs);
const list = (values) => values.map((t) => t.toFixed(0)).join(', ');
console.log(
  `cold start to ${painted ? 'first contentful paint' : 'load event end (the page painted no content in one of them)'}, median of ${runs}:`,
);
console.log(`  vantrel      ${median(shellMs).toFixed(0)} ms   (${list(shellMs)})`);
console.log(`  MiniBrowser  ${median(miniMs).toFixed(0)} ms   (${list(miniMs)})`);
console.log(`  ratio ${ratio.toFixed(2)}   bar: at most 1.20   ${ratio <= 1.2 ? 'MET' : 'NOT MET'}`);
