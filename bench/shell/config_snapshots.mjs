// Configuration snapshots at the budget's size in the real shell: 127 MiB of
// configuration in a synthetic home is scanned through the shell, handed to
// the page and sealed there (bar: under 15 s), then opened and restored into
// a folder. Memory bars, as peak RSS over idle: at most 3x the data for the
// shell, 6x for the web process, for sealing and for restoring the opened
// files alike.
//
//   after scripts/build.sh: xvfb-run -a dbus-run-session -- node bench/shell/config_snapshots.mjs

import { randomBytes } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { snapshotModuleScript } from '../../shell/e2e/snapshotModule.mjs';
import { makeProfile, startShell } from '../../shell/e2e/webdriver.mjs';

const MiB = 1024 * 1024;
const FILES = 127;
const DATA = FILES * MiB;

// Text that compresses about as well as real configuration does.
function configText(size) {
  const words = randomBytes(4096).toString('base64').match(/.{1,12}/g);
  const lines = [];
  let length = 0;
  for (let i = 0; length < size; i++) {
    const line = `key_${i} = "${words[i % words.length]}${words[(i * 7) % words.length]}"\n`;
    lines.push(line);
    length += line.length;
  }
  return Buffer.from(lines.join('')).subarray(0, size);
}

const status = (pid) => readFileSync(`/proc/${pid}/status`, 'utf8');
const kib = (text, field) => Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(text)[1]) * 1024;
const rss = (pid) => kib(status(pid), 'VmRSS');
const peak = (pid) => kib(status(pid), 'VmHWM');
const resetPeak = (pid) => writeFileSync(`/proc/${pid}/clear_refs`, '5');

function processesOf(rootPid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push({ pid: Number(entry), name });
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      all.push(child);
      walk(child.pid);
    }
  };
  walk(rootPid);
  return all;
}

const inPage = (body) => `const [done] = arguments;
  (async () => { const S = window.VantrelSnapshots; ${body} })().then(done, (error) => done({ error: String(error && error.message || error) }));`;

const profile = makeProfile();
const home = join(profile.dir, 'home');
const restored = join(profile.dir, 'restored');
mkdirSync(join(home, '.config/bench'), { recursive: true });
mkdirSync(restored);
for (let i = 0; i < FILES; i++) writeFileSync(join(home, '.config/bench', `part${i}.conf`), configText(MiB));
profile.env.HOME = home;
profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([restored]);

const shell = await startShell({ profile });
let failed = false;
try {
  await shell.execute(await snapshotModuleScript());
  const processes = processesOf(shell.driver.pid);
  const ui = processes.find((p) => p.name === 'vantrel');
  const web = processes.find((p) => p.name.startsWith('WebKitWebProces'));
  const run = async (label, body) => {
    const outcome = await shell.executeAsync(inPage(body));
    if (outcome.error) throw new Error(`${label}: ${outcome.error}`);
    return outcome;
  };
  const measure = async (label, body) => {
    await new Promise((r) => setTimeout(r, 500));
    const idle = { ui: rss(ui.pid), web: rss(web.pid) };
    resetPeak(ui.pid);
    resetPeak(web.pid);
    const outcome = await run(label, body);
    return { ...outcome, over: { ui: (peak(ui.pid) - idle.ui) / DATA, web: (peak(web.pid) - idle.web) / DATA } };
  };

  const seal = await measure(
    'seal',
    `const started = performance.now();
     const files = await S.desktopScanConfigFiles();
     const scanned = performance.now();
     window.benchSealed = await S.encryptConfigSnapshot(files, 'benchmark password');
     return { files: files.length, scanMs: scanned - started, totalMs: performance.now() - started };`,
  );
  await run(
    'open',
    `const opened = await S.decryptConfigSnapshot(window.benchSealed.envelope, 'benchmark password');
     delete window.benchSealed;
     window.benchFiles = opened.files;
     return {};`,
  );
  const restore = await measure(
    'restore',
    `const started = performance.now();
     const written = await S.desktopRestoreConfigFiles(window.benchFiles, 'en');
     return { written, totalMs: performance.now() - started };`,
  );

  const line = (name, value, bar, ok) => {
    console.log(`${name.padEnd(46)} ${value.padStart(10)}   bar: ${bar}   ${ok ? 'ok' : 'OVER'}`);
    if (!ok) failed = true;
  };
  console.log(`${seal.files} files, ${(DATA / MiB).toFixed(0)} MiB of configuration`);
  line('scan + hand-over + sealing', `${(seal.totalMs / 1000).toFixed(2)} s`, 'under 15 s', seal.totalMs < 15000);
  line('  of which scan + hand-over', `${(seal.scanMs / 1000).toFixed(2)} s`, '-', true);
  line('sealing: shell peak RSS over idle', `${seal.over.ui.toFixed(2)}x`, 'at most 3x the data', seal.over.ui <= 3);
  line('sealing: web process peak RSS over idle', `${seal.over.web.toFixed(2)}x`, 'at most 6x the data', seal.over.web <= 6);
  line(`restore of ${restore.written} files`, `${(restore.totalMs / 1000).toFixed(2)} s`, '-', true);
  line('restore: shell peak RSS over idle', `${restore.over.ui.toFixed(2)}x`, 'at most 3x the data', restore.over.ui <= 3);
  line('restore: web process peak RSS over idle', `${restore.over.web.toFixed(2)}x`, 'at most 6x the data', restore.over.web <= 6);
} finally {
  await shell.close();
}
process.exitCode = failed ? 1 : 0;
