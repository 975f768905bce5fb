// Exports through the real shell:
//   - 256 MiB through desktop_save_export: the time, and the shell's peak
//     memory over idle (bar: at most the body plus 64 MiB);
//   - PDF of a 200 KB document (about 200 pages with code, math and 20
//     images; bar: under 10 s) and of a 1 MB one (bar: within the 30 s limit),
//     through the page's own export from the native menu's action.
//
//   xvfb-run -a dbus-run-session -- node bench/shell/export.mjs   (after scripts/build.sh)

import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { makeProfile, shellBinary, startShell } from '../../shell/e2e/webdriver.mjs';
import { root } from './common.mjs';

const MiB = 1024 * 1024;
const SAVE_BYTES = 256 * MiB;
const require = createRequire(join(root, 'spa/package.json'));
const katex = require('katex');
const MarkdownIt = require('markdown-it');
const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAAEElEQVR4nGPYaa0BRww4OQAKmg1R6YVliQAAAABJRU5ErkJggg==';

// The shell process among the driver's descendants.
function shellPid(driverPid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(Number(entry), ppid);
    } catch {
      // gone meanwhile
    }
  }
  const descends = (pid) => {
    for (let at = pid; at > 1; at = children.get(at) ?? 0) if (at === driverPid) return true;
    return false;
  };
  for (const pid of children.keys()) {
    try {
      if (descends(pid) && readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith(shellBinary)) return pid;
    } catch {
      // gone meanwhile
    }
  }
  throw new Error('shell process not found');
}

const memory = (pid, field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;

function documentHtml(bytes) {
  const md = new MarkdownIt();
  const blocks = [];
  let size = 0;
  for (let n = 0; size < bytes; n++) {
    const block = [
      `## Section ${n}`,
      `Paragraph ${n} with **bold** text, a [link](https://example.com/${n}) and prose that runs on for a while to fill the line.`,
      '```ts\nconst value' + n + ' = compute(' + n + ');\nconsole.log(value' + n + ');\n```',
      `- first item ${n}\n- second item\n  - nested ${n}`,
    ][n % 4];
    blocks.push(md.render(block));
    if (n % 7 === 0) blocks.push(katex.renderToString(`\\sum_{i=0}^{${n}} i^2`, { displayMode: true }));
    size += block.length;
  }
  const step = Math.max(1, Math.floor(blocks.length / 20));
  for (let i = 0; i < 20; i++) blocks.splice(i * step + i, 0, `<figure><img src="${PNG}" alt="figure ${i}" style="width:320px"></figure>`);
  return `<section data-vantrel-print-source=""><h1 class="vt-doc-title" data-title="Benchmark"></h1><div class="ProseMirror">${blocks.join('')}</div></section>`;
}

const folder = mkdtempSync(join(tmpdir(), 'vantrel-export-bench-'));
const profile = makeProfile();
profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([join(folder, 'big.zip'), join(folder, 'small.pdf'), join(folder, 'large.pdf')]);
const shell = await startShell({ profile, timeouts: { script: 120000 } });
try {
  const pid = shellPid(shell.driver.pid);
  writeFileSync(`/proc/${pid}/clear_refs`, '5'); // resets the peak to the current size
  const idle = memory(pid, 'VmRSS');
  const saved = await shell.executeAsync(
    `const [size, done] = arguments;
     const body = new Uint8Array(size).fill(0x5a);
     const start = performance.now();
     window.__VANTREL_IPC__
       .invoke('desktop_save_export', body, { headers: { 'x-vantrel-export-filename': 'big.zip', 'x-vantrel-export-extension': 'zip' } })
       .then((value) => done({ value, ms: performance.now() - start }), (error) => done({ error: String(error) }));`,
    [SAVE_BYTES],
  );
  if (saved.error) throw new Error(saved.error);
  const over = memory(pid, 'VmHWM') - idle;
  const bar = SAVE_BYTES + 64 * MiB;
  console.log(`desktop_save_export of ${SAVE_BYTES / MiB} MiB: ${(saved.ms / 1000).toFixed(2)} s, file ${statSync(join(folder, 'big.zip')).size / MiB} MiB`);
  console.log(`  shell peak over idle: ${(over / MiB).toFixed(0)} MiB   bar: at most ${bar / MiB} MiB   ${over <= bar ? 'MET' : 'NOT MET'}`);
  rmSync(join(folder, 'big.zip'));

  // The page's own PDF export, as the native menu starts it: the print view of
  // the document on screen, then the print command. Timed from the menu action
  // to the print view's removal, with the time the view was up beside it.
  const enabled = await shell.invoke('desktop_set_menu_enabled', { enabledActions: ['export-pdf'] });
  if (!enabled.ok) throw new Error(enabled.error);
  for (const [label, bytes, name, barMs] of [
    ['200 KB', 200_000, 'small.pdf', 10_000],
    ['1 MB', 1_000_000, 'large.pdf', 30_000],
  ]) {
    await shell.execute(
      `document.querySelector('[data-vantrel-print-source]')?.remove();
       document.getElementById('root').insertAdjacentHTML('beforeend', arguments[0]);`,
      [documentHtml(bytes)],
    );
    // The document is on screen and laid out before the export starts, as an open one is.
    await shell.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0)));`);
    // The print command writes a temporary file beside the target first: its
    // appearance marks the command's start.
    let printStarted = null;
    const watch = setInterval(() => {
      if (printStarted === null && readdirSync(folder).some((entry) => entry !== name && entry.includes(name.replace('.pdf', '')))) printStarted = Date.now();
    }, 20);
    const result = await shell.executeAsync(
      `const [done] = arguments;
       const start = performance.now();
       let mounted = null;
       const observer = new MutationObserver(() => {
         const view = document.getElementById('vantrel-print-root');
         if (view && mounted === null) mounted = performance.now();
         if (!view && mounted !== null) {
           observer.disconnect();
           done({ ms: performance.now() - start, viewMs: performance.now() - mounted, endedAt: performance.timeOrigin + performance.now() });
         }
       });
       observer.observe(document.body, { childList: true });
       window.__VANTREL_TEST_MENU__.activate('vantrel.export-pdf').then((activated) => activated !== 'true' && done({ error: 'not activated' }));`,
    );
    clearInterval(watch);
    if (result.error) throw new Error(`${label}: ${result.error}`);
    const failure = await shell.execute(`return document.querySelector('[role="alert"]')?.textContent ?? null;`);
    if (!existsSync(join(folder, name))) throw new Error(`${label}: no PDF written${failure ? `: ${failure}` : ''}`);
    const pages = /Pages:\s+(\d+)/.exec(
      (await import('node:child_process')).execFileSync('pdfinfo', [join(folder, name)]).toString(),
    )[1];
    console.log(
      `PDF of a ${label} document (${pages} pages): ${(result.ms / 1000).toFixed(2)} s from the menu action (print view up ${(result.viewMs / 1000).toFixed(2)} s, print command ${printStarted === null ? 'n/a' : `${((result.endedAt - printStarted) / 1000).toFixed(2)} s`})   bar: under ${barMs / 1000} s   ${result.ms < barMs ? 'MET' : 'NOT MET'}`,
    );
  }
  console.log(`load averages ${loadavg().map((load) => load.toFixed(1)).join(', ')}`);
} finally {
  await shell.close();
  rmSync(folder, { recursive: true, force: true });
}
