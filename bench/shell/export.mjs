// Exports through the real shell:
//   - 256 MiB through desktop_save_export: the time, and the shell's peak
//     memory over idle (bar: at most the body plus 64 MiB);
//   - PDF of a 200 KB document (code, math and 20 local images; bar: under
//     10 s) and of a 1 MB one (bar: within the 30 s limit), in the live editor,
//     through the page's own export from the native menu's action: timed from
//     the action to the finished file, split at the print command's start (the
//     page's part before it), with the page count; then, for comparison, the
//     1 MB document as static markup without a theme.
//
//   xvfb-run -a dbus-run-session -- node bench/shell/export.mjs   (after scripts/build.sh)

import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { fillDocument, openEditor, setUpLocalLibrary } from '../../shell/e2e/editorActions.mjs';
import { makeProfile, shellBinary, startShell } from '../../shell/e2e/webdriver.mjs';
import { root } from './common.mjs';

const MiB = 1024 * 1024;
const SAVE_BYTES = 256 * MiB;
const require = createRequire(join(root, 'spa/package.json'));
const MarkdownIt = require('markdown-it');
const katex = require('katex');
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

// The editor's own HTML: math as the editor keeps it, images as local images.
function documentHtml(bytes, image) {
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
    if (n % 7 === 0) blocks.push(`<div data-type="block-math" data-latex="\\sum_{i=0}^{${n}} i^2"></div>`);
    if (n % 7 === 3) blocks.push(`<p>Inline <span data-type="inline-math" data-latex="x_{${n}}^2"></span> math.</p>`);
    size += block.length;
  }
  const step = Math.max(1, Math.floor(blocks.length / 20));
  for (let i = 0; i < 20; i++) blocks.splice(i * step + i, 0, `<img src="${image}" alt="figure ${i}">`);
  return blocks.join('');
}

// For comparison, the same blocks as markup of their own outside any editor
// (as the earlier benchmark printed them, which had no inline formulas),
// untouched by a document theme, formulas drawn beforehand, grouped as the
// print view groups an editor's.
function staticDocumentHtml(bytes) {
  const drawn = documentHtml(bytes, PNG).replace(
    /<(div|span) data-type="(block|inline)-math" data-latex="([^"]*)"><\/\1>/g,
    (_, tag, kind, latex) => `<${tag}>${katex.renderToString(latex.replace(/&amp;/g, '&'), { displayMode: kind === 'block' })}</${tag}>`,
  );
  const blocks = drawn.split(/(?=<h2>|<p>|<pre>|<ul>|<div>|<img )/);
  const groups = [];
  for (let i = 0; i < blocks.length; i += 40) groups.push(`<div class="vantrel-print-group">${blocks.slice(i, i + 40).join('')}</div>`);
  return `<section data-vantrel-print-source=""><h1 class="vt-doc-title" data-title="Benchmark"></h1><div>${groups.join('')}</div></section>`;
}

const folder = mkdtempSync(join(tmpdir(), 'vantrel-export-bench-'));
const profile = makeProfile();
profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([join(folder, 'big.zip'), join(folder, 'small.pdf'), join(folder, 'large.pdf'), join(folder, 'static.pdf')]);
// A print that outlasts the 30 s limit still shows its time.
profile.env.VANTREL_TEST_PDF_TIMEOUT_MS = '300000';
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

  // The page's own PDF export, as the native menu starts it, of the document
  // in the live editor.
  await setUpLocalLibrary(shell, 'eight888');
  await openEditor(shell);
  const image = await shell.executeAsync(
    `const [base64, done] = arguments;
     const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
     window.__VANTREL_TEST_LIBRARY__()
       .then((lib) => lib.images.uploadImage(new Blob([bytes], { type: 'image/png' })))
       .then((stored) => done(stored.url), (error) => done({ error: String(error) }));`,
    [PNG.slice(PNG.indexOf(',') + 1)],
  );
  if (typeof image !== 'string') throw new Error(image.error);
  const enabled = await shell.invoke('desktop_set_menu_enabled', { enabledActions: ['export-pdf'] });
  if (!enabled.ok) throw new Error(enabled.error);
  for (const [label, bytes, name, barMs] of [
    ['200 KB', 200_000, 'small.pdf', 10_000],
    ['1 MB', 1_000_000, 'large.pdf', 30_000],
    ['1 MB as static markup without a theme', 1_000_000, 'static.pdf', 30_000],
  ]) {
    if (name === 'static.pdf') {
      // Put before the pane, it is the printable area the export finds first.
      await shell.execute(`document.getElementById('root').insertAdjacentHTML('afterbegin', arguments[0]);`, [staticDocumentHtml(bytes)]);
    } else {
      await fillDocument(shell, `Benchmark ${label}`, documentHtml(bytes, image));
    }
    // The document is on screen, laid out and saved before the export starts, as an open one is.
    await shell.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 3000)));`);
    // The print command writes a temporary file beside the target first: its
    // appearance marks the command's start; the target's, the end.
    const target = join(folder, name);
    const temporary = () => readdirSync(folder).some((entry) => entry !== name && entry.includes(name.replace('.pdf', '')));
    const start = Date.now();
    const activated = await shell.executeAsync(`const done = arguments[0]; window.__VANTREL_TEST_MENU__.activate('vantrel.export-pdf').then(done);`);
    if (activated !== 'true') throw new Error(`${label}: not activated`);
    let printStarted = null;
    while (!existsSync(target) && Date.now() - start < 300_000) {
      if (printStarted === null && temporary()) printStarted = Date.now();
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const end = Date.now();
    const ms = end - start;
    const failure = await shell.execute(`return document.querySelector('.vt-export-failure')?.textContent ?? null;`);
    if (!existsSync(target)) throw new Error(`${label}: no PDF written${failure ? `: ${failure}` : ''}`);
    const pages = /Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [target]).toString())[1];
    const split = printStarted === null ? 'n/a' : `page ${((printStarted - start) / 1000).toFixed(2)} s, print command ${((end - printStarted) / 1000).toFixed(2)} s`;
    console.log(
      `PDF of a ${label} document (${pages} pages): ${(ms / 1000).toFixed(2)} s from the menu action (${split})   bar: under ${barMs / 1000} s   ${ms < barMs ? 'MET' : 'NOT MET'}`,
    );
  }
  console.log(`load averages ${loadavg().map((load) => load.toFixed(1)).join(', ')}`);
} finally {
  await shell.close();
  rmSync(folder, { recursive: true, force: true });
}
