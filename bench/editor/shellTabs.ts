// The editor page in the real shell with the dialect's 1 MB document in the
// local library: start-up to an editable editor with that document as the
// restored active tab (phases printed), the memory of the whole process tree
// with one and with three such documents live, typing latency in the middle of
// the document with the outline open, and switching between live tabs against
// remounting an evicted one.
// Start-up is timed from the shell process's own start (read from /proc) on
// the wall clock the page shares. A script in the page enters the password as
// soon as the unlock form is offered and clicks the header's editor link as
// soon as it shows, so WebDriver's round trips fall on none of the phases.
// Run from spa/ (after scripts/build.sh, or with VANTREL_BINARY set):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/editor/shellTabs.ts
// RUNS sets the number of timed starts (default 3; they alternate between reading the
// body and building it from the reading the start before kept), KEYSTROKES the typed keys
// (0 leaves typing out). START_ONLY=1 times the start-ups alone, on a library of
// the one document (no memory, tab switching or typing); MARKS=1 prints every
// user-timing mark the page set by the time it painted, from process start.
// FLOOR=1 prints the memory of the process tree after a restart unlocks that
// library, on the home page, before the editor or any document is opened, and
// ends there. Every memory figure is taken twice: 1.5 s after the page is done,
// and again once the page has been idle long enough for the engine's own full
// collection of the script heap to hand back what the load left behind.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import MarkdownIt from 'markdown-it';
// @ts-expect-error: plain JavaScript helpers of the shell's end-to-end suite
import { VISIBLE_PANE, closeWindow, openEditor, chooseBlankDocument, pressControl, setUpLocalLibrary, unlockLocalLibrary } from '../../shell/e2e/editorActions.mjs';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { makeProfile, startShell } from '../../shell/e2e/webdriver.mjs';
import { mixedMarkdown } from '../markdown/corpus';
import { type ProcessMemory, type TreeMemory, describeMemory, othersMappingEngine, processMemory, totalMb } from './processMemory';

const PASSWORD = 'benchmark password';
const KEYSTROKES = Number(process.env.KEYSTROKES ?? 300);
const RUNS = Number(process.env.RUNS ?? 3);
const START_ONLY = process.env.START_ONLY === '1';
const MARKS = process.env.MARKS === '1';
const FLOOR = process.env.FLOOR === '1';
// The web process hands back what a load left behind once its script heap is next collected
// in full, which the engine does by itself some 10 to 40 s after the page falls idle: each
// figure is taken again this long after the first look.
const SETTLE_MS = 45_000;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const sorted = (values: number[]) => [...values].sort((a, b) => a - b);
const percentile = (values: number[], p: number) => sorted(values)[Math.min(values.length - 1, Math.floor(values.length * p))];

type Shell = {
  execute(script: string, args?: unknown[]): Promise<any>;
  executeAsync(script: string, args?: unknown[]): Promise<any>;
  waitFor(condition: string, timeoutMs?: number): Promise<void>;
  close(options?: { keepProfile?: boolean }): Promise<void>;
  driver: { pid: number };
};

/** The processes of the driver's group (the shell and its WebKit processes), each with its command name. */
function processTree(shell: Shell): Array<{ pid: string; comm: string }> {
  return execFileSync('ps', ['-o', 'pid=,comm=', '-g', String(shell.driver.pid)], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .map(([pid, comm]) => ({ pid, comm }));
}

/** The shell and its WebKit processes (every process in the driver's group but the driver), each with where its memory lies. */
function processTreeMemory(shell: Shell): TreeMemory {
  const tree = processTree(shell);
  const processes = tree
    .filter(({ comm }) => comm !== 'WebKitWebDriver')
    .map(({ pid }) => processMemory(pid))
    .filter((memory): memory is ProcessMemory => memory !== null);
  return { processes, othersMappingEngine: othersMappingEngine(tree.map(({ pid }) => pid)) };
}

/** When the shell process started, in milliseconds of the wall clock (from its start time in /proc, 10 ms steps). */
function shellStartedAt(shell: Shell): number {
  const shellPid = processTree(shell).find(({ comm }) => comm === 'vantrel')?.pid;
  if (!shellPid) throw new Error('no shell process in the driver group');
  const ticks = Number(readFileSync(`/proc/${shellPid}/stat`, 'utf8').split(') ')[1].split(' ')[19]);
  const uptimeMs = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
  return Date.now() - (uptimeMs - ticks * 10);
}

// In the page: waits for each step's condition, checking every 5 ms, acts at
// once, and answers the wall-clock time of each step.
const START_SCRIPT = `
  const [password, title, done] = arguments;
  const stamps = {};
  const now = () => performance.timeOrigin + performance.now();
  const paneShows = () => document.querySelector('${VISIBLE_PANE} textarea')?.value === title;
  const editorOf = () => document.querySelector('${VISIBLE_PANE} .ProseMirror')?.editor;
  const unlockButton = () => [...document.querySelectorAll('button[type="submit"]')].find((b) => b.closest('form')?.querySelector('input[name="local-mode-password"]'));
  const steps = [
    ['offered', () => { const field = document.querySelector('input[name="local-mode-password"]'); return field && !field.disabled && unlockButton() && !unlockButton().disabled; }, () => {
      const field = document.querySelector('input[name="local-mode-password"]');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, password);
      field.dispatchEvent(new Event('input', { bubbles: true }));
      unlockButton().click();
    }],
    ['unlocked', () => !document.querySelector('input[name="local-mode-password"]'), () => {}],
    ['editorOffered', () => document.querySelector('a[href$="/editor"]'), () => document.querySelector('a[href$="/editor"]').click()],
    ['shown', paneShows, () => {}],
    ['ready', () => { const editor = editorOf(); return editor && editor.state.doc.content.size > 500000 && editor.view.dom.isContentEditable; }, () => {}],
  ];
  let step = 0;
  const check = () => {
    while (step < steps.length) {
      const [name, offered, act] = steps[step];
      if (stamps[name] === undefined) {
        if (!offered()) return setTimeout(check, 5);
        stamps[name] = now();
      }
      act();
      step++;
    }
    requestAnimationFrame(() => setTimeout(() => {
      stamps.painted = now();
      // WebKit reports only the first contentful paint.
      const paint = performance.getEntriesByType('paint')[0];
      stamps.firstPaint = paint ? performance.timeOrigin + paint.startTime : null;
      stamps.navigation = performance.timeOrigin;
      // The page marks each document read; the pane's first render and the editor's
      // loading fall in one task, so only the mark sees the read.
      const read = performance.getEntriesByName('vantrel:document-read').pop();
      stamps.read = read ? performance.timeOrigin + read.startTime : null;
      // The body read into the editor's document, before the editor draws it.
      const built = performance.getEntriesByName('vantrel:document-built').pop();
      stamps.built = built ? performance.timeOrigin + built.startTime : null;
      // The body in the editor's view (its node views made), before style and layout.
      const applied = performance.getEntriesByName('vantrel:document-applied').pop();
      stamps.applied = applied ? performance.timeOrigin + applied.startTime : null;
      // Whether the body was built from a reading kept by an earlier start rather than read.
      stamps.keptReadingTaken = performance.getEntriesByName('vantrel:parsed-body-taken').length > 0;
      stamps.marks = performance.getEntriesByType('mark').map((mark) => [mark.name, performance.timeOrigin + mark.startTime]);
      done(stamps);
    }, 0));
  };
  check();`;

type StartStamps = Record<'offered' | 'unlocked' | 'editorOffered' | 'shown' | 'ready' | 'painted' | 'navigation', number> & {
  firstPaint: number | null;
  read: number | null;
  built: number | null;
  applied: number | null;
  keptReadingTaken: boolean;
  marks: Array<[string, number]>;
};

const html = new MarkdownIt({ html: false }).render(mixedMarkdown(1_000_000).text);

async function fillVisibleDocument(shell: Shell, title: string) {
  await shell.execute(
    `const pane = document.querySelector('${VISIBLE_PANE}');
     const field = pane.querySelector('textarea');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, arguments[0]);
     field.dispatchEvent(new Event('input', { bubbles: true }));
     pane.querySelector('.ProseMirror').editor.commands.setContent(arguments[1], { emitUpdate: true });`,
    [title, html],
  );
}

const visibleTitle = `document.querySelector('${VISIBLE_PANE} textarea')?.value`;

/** Milliseconds from a click on the tab to the next frame after its editor shows. */
function switchTo(shell: Shell, index: number, title: string): Promise<number> {
  return shell.executeAsync(
    `const [index, title, done] = arguments;
     const start = performance.now();
     document.querySelectorAll('[data-vantrel-editor-tab]')[index].click();
     const check = () => {
       const pane = document.querySelector('${VISIBLE_PANE}');
       if (pane?.querySelector('textarea')?.value === title && pane.querySelector('.ProseMirror')) requestAnimationFrame(() => done(performance.now() - start));
       else requestAnimationFrame(check);
     };
     check();`,
    [index, title],
  );
}

/** Keys typed at the caret, each timed from its keydown to the next paint. */
function typeKeys(shell: Shell, count: number): Promise<number[]> {
  return shell.executeAsync(
    `const [count, done] = arguments;
     const view = document.querySelector('${VISIBLE_PANE} .ProseMirror').editor;
     const times = [];
     const type = (n) => {
       if (n === count) return done(times);
       const start = performance.now();
       const target = document.querySelector('${VISIBLE_PANE} .ProseMirror');
       const event = new KeyboardEvent('keydown', { key: 'x', bubbles: true, cancelable: true });
       if (target.dispatchEvent(event)) view.commands.insertContent('x');
       requestAnimationFrame(() => setTimeout(() => { times.push(performance.now() - start); type(n + 1); }, 0));
     };
     type(0);`,
    [count],
  );
}

const profile = makeProfile();
profile.env.XDG_RUNTIME_DIR = join(profile.dir, 'runtime');
mkdirSync(profile.env.XDG_RUNTIME_DIR, { mode: 0o700 });
let shell: Shell = await startShell({ profile, timeouts: { script: 120000 } });
try {
  // Four 1 MB documents: the first stays the active tab for the restart.
  await setUpLocalLibrary(shell, PASSWORD);
  await openEditor(shell);
  const titles = START_ONLY || FLOOR ? ['Doc 1'] : ['Doc 1', 'Doc 2', 'Doc 3', 'Doc 4'];
  await fillVisibleDocument(shell, titles[0]);
  for (const title of titles.slice(1)) {
    const count = await shell.execute(`return document.querySelectorAll('[data-vantrel-editor-tab]').length;`);
    await pressControl(shell, 'n');
    await chooseBlankDocument(shell);
    await shell.waitFor(`document.querySelectorAll('[data-vantrel-editor-tab]').length === ${count + 1} && ${visibleTitle} === ''`, 60000);
    await fillVisibleDocument(shell, title);
  }
  await sleep(3000);
  let live: number[] = [];
  let remount = 0;
  const unmeasured: TreeMemory = { processes: [], othersMappingEngine: 0 };
  let threeLivePss = unmeasured;
  let threeLiveSettled = unmeasured;
  if (!START_ONLY && !FLOOR) {
    live = [await switchTo(shell, 1, titles[1]), await switchTo(shell, 2, titles[2]), await switchTo(shell, 3, titles[3])];
    remount = await switchTo(shell, 0, titles[0]);
    await shell.waitFor(`document.querySelector('${VISIBLE_PANE} .ProseMirror')?.editor?.state.doc.content.size > 500000`, 30000);
    await sleep(1500);
    threeLivePss = processTreeMemory(shell);
    await sleep(SETTLE_MS);
    threeLiveSettled = processTreeMemory(shell);
  }
  await closeWindow(shell);
  await shell.close({ keepProfile: true });

  if (FLOOR) {
    shell = await startShell({ profile, timeouts: { script: 120000 } });
    await unlockLocalLibrary(shell, PASSWORD);
    await shell.waitFor(`document.querySelector('a[href$="/editor"]') !== null`, 15000);
    await sleep(1500);
    const floor = processTreeMemory(shell);
    await sleep(SETTLE_MS);
    const floorSettled = processTreeMemory(shell);
    console.log('Shell process tree after unlocking the local library, before the editor');
    console.log(`  load averages ${loadavg().map((load) => load.toFixed(1)).join(', ')}`);
    console.log(`  PSS ${totalMb(floor).toFixed(0)} MB; ${SETTLE_MS / 1000} s later, idle: ${totalMb(floorSettled).toFixed(0)} MB`);
    console.log(`${describeMemory(floor)}\n  ${SETTLE_MS / 1000} s later:\n${describeMemory(floorSettled)}`);
    // The finally below does not run once the process exits.
    await shell.close();
    process.exit(0);
  }

  // Restarts: the 1 MB document comes back as the active tab. Starts alternate: one reads the
  // body and keeps its reading, the next builds the body from that reading, which is then
  // forgotten so that the one after reads the body again.
  const forgetKeptReadings = () =>
    shell.executeAsync(
      `const done = arguments[0];
       const ipc = window.__VANTREL_IPC__;
       ipc.invoke('plugin:sql|load', { db: 'sqlite:vantrel-offline.db' })
         .then((db) => ipc.invoke('plugin:sql|execute', { db, query: "DELETE FROM offline_meta WHERE key LIKE 'parsed-body:%'", values: [] }))
         .then(() => done(null), (error) => done(String(error)));`,
    );
  const starts: Array<{
    launch: number;
    stamps: StartStamps;
    started: number;
    kept: { longest: number; took: number } | null;
    heldAfterPaint: number | null;
  }> = [];
  for (let run = 0; run < RUNS; run++) {
    if (run > 0) {
      if (starts[run - 1].stamps.keptReadingTaken) {
        const failure = await forgetKeptReadings();
        if (failure) throw new Error(`could not forget the kept reading: ${failure}`);
      }
      await closeWindow(shell);
      await shell.close({ keepProfile: true });
    }
    const launched = Date.now();
    shell = await startShell({ profile, timeouts: { script: 600000 } });
    const started = shellStartedAt(shell);
    const stamps: StartStamps = await shell.executeAsync(START_SCRIPT, [PASSWORD, titles[0]]);
    // A start that had to read the body keeps its reading once the page is idle: the next start
    // finds it only if this one lives until then. From the start of keeping it to its end, the
    // longest time the page's thread could not take a task is printed (the body is read again
    // in a worker), with how long keeping it took.
    let kept: { longest: number; took: number } | null = null;
    let heldAfterPaint: number | null = null;
    if (stamps.keptReadingTaken) {
      // For comparison: the same look at the page's thread over the two seconds after paint of a start that keeps nothing.
      heldAfterPaint = await shell.executeAsync(
        `const done = arguments[0];
         const end = performance.now() + 2000;
         let last = performance.now();
         let longest = 0;
         const probe = () => {
           const now = performance.now();
           longest = Math.max(longest, now - last);
           last = now;
           if (now > end) done(longest);
           else setTimeout(probe, 0);
         };
         probe();`,
      );
    } else {
      kept = await shell.executeAsync(
        `const done = arguments[0];
         const mark = (name) => performance.getEntriesByName(name).pop();
         let last = performance.now();
         let longest = 0;
         const probe = () => {
           const now = performance.now();
           if (mark('vantrel:parsed-body-keeping')) longest = Math.max(longest, now - last);
           last = now;
           const keptMark = mark('vantrel:parsed-body-kept');
           if (keptMark) done({ longest, took: keptMark.startTime - mark('vantrel:parsed-body-keeping').startTime });
           else setTimeout(probe, 0);
         };
         probe();`,
      );
    }
    starts.push({ launch: started - launched, stamps, started, kept, heldAfterPaint });
  }
  const oneLivePss = START_ONLY ? unmeasured : (await sleep(1500), processTreeMemory(shell));
  const oneLiveSettled = START_ONLY ? unmeasured : (await sleep(SETTLE_MS), processTreeMemory(shell));

  const sortedBy = <T,>(list: T[], key: (item: T) => number) => [...list].sort((a, b) => key(a) - key(b));
  const total = ({ stamps, started }: (typeof starts)[number]) => stamps.painted - started;
  const median = sortedBy(starts, total)[Math.floor(starts.length / 2)];
  const phases = ({ stamps, started }: (typeof starts)[number]) => {
    const since = (at: number | null) => (at === null ? 'n/a' : `${(at - started).toFixed(0)}`);
    return [
      `navigation ${since(stamps.navigation)}`,
      `first paint ${since(stamps.firstPaint)}`,
      `unlock offered ${since(stamps.offered)}`,
      `unlocked ${since(stamps.unlocked)} (+${(stamps.unlocked - stamps.offered).toFixed(0)})`,
      `editor link ${since(stamps.editorOffered)}`,
      `document read ${since(stamps.read)}`,
      `body built ${since(stamps.built)}`,
      `body in the view ${since(stamps.applied)}`,
      `editor ready ${since(stamps.ready)}`,
      `painted ${since(stamps.painted)}`,
    ].join('; ');
  };
  console.log('Editor page in the shell, local library, dialect 1 MB document');
  console.log(`  load averages ${loadavg().map((load) => load.toFixed(1)).join(', ')}`);
  console.log(`  process start to editable restored tab, painted  median ${total(median).toFixed(0)} ms of ${starts.length} (${starts.map((run) => total(run).toFixed(0)).join(', ')}) (bar 1500 ms)`);
  const read = starts.filter((run) => !run.stamps.keptReadingTaken);
  const fromKept = starts.filter((run) => run.stamps.keptReadingTaken);
  const medianTotal = (runs: typeof starts) => (runs.length === 0 ? 'none' : `median ${total(sortedBy(runs, total)[Math.floor(runs.length / 2)]).toFixed(0)} ms (${runs.map((run) => total(run).toFixed(0)).join(', ')})`);
  console.log(`    body read from its Markdown (no kept reading): ${medianTotal(read)}; built from the reading kept by the start before: ${medianTotal(fromKept)}`);
  for (const run of starts) {
    const keeping = run.stamps.keptReadingTaken
      ? `kept reading taken; the page's thread held at most ${run.heldAfterPaint?.toFixed(0)} ms at a time in the 2 s after paint`
      : `body read; keeping its reading after paint took ${run.kept?.took.toFixed(0)} ms, the page's thread held at most ${run.kept?.longest.toFixed(0)} ms at a time meanwhile`;
    console.log(`    ms from process start: ${phases(run)}; WebDriver's launch before it ${run.launch.toFixed(0)}; ${keeping}`);
    if (MARKS) console.log(`      marks: ${run.stamps.marks.map(([name, at]) => `${name} ${(at - run.started).toFixed(0)}`).join('; ')}`);
  }
  if (!START_ONLY) {
    console.log(`  PSS of the process tree         ${totalMb(oneLivePss).toFixed(0)} MB with one document (bar 300 MB), ${totalMb(threeLivePss).toFixed(0)} MB with three live`);
    console.log(`    ${SETTLE_MS / 1000} s later, idle:          ${totalMb(oneLiveSettled).toFixed(0)} MB with one document, ${totalMb(threeLiveSettled).toFixed(0)} MB with three live`);
    console.log(`  with one document:\n${describeMemory(oneLivePss)}`);
    console.log(`  with one document, ${SETTLE_MS / 1000} s later:\n${describeMemory(oneLiveSettled)}`);
    console.log(`  with three live:\n${describeMemory(threeLivePss)}`);
    console.log(`  with three live, ${SETTLE_MS / 1000} s later:\n${describeMemory(threeLiveSettled)}`);
    console.log(`  tab switch between live panes   ${live.map((ms) => ms.toFixed(0)).join(', ')} ms; activating an evicted tab (remount) ${remount.toFixed(0)} ms`);
  }

  // KEYSTROKES=0 leaves typing out (with RUNS=1, a quick look at start-up and memory).
  if (KEYSTROKES > 0 && !START_ONLY) {
    // Typing in the middle with the outline open: keydown to the next paint.
    await shell.execute(
      `const view = document.querySelector('${VISIBLE_PANE} .ProseMirror').editor;
       view.commands.focus(); view.commands.setTextSelection(Math.floor(view.state.doc.content.size / 2));`,
    );
    const latencies: number[] = [];
    // A few keys per script, so that slow ones never meet the driver's script time limit.
    for (let typed = 0; typed < KEYSTROKES; typed += 2) {
      latencies.push(...(await typeKeys(shell, Math.min(2, KEYSTROKES - typed))));
    }
    const outlineOpen = await shell.execute(`return document.querySelector('.vt-outline-panel') !== null;`);

    console.log(`  typing, keydown to next paint   median ${percentile(latencies, 0.5).toFixed(1)} ms (bar 16 ms), p95 ${percentile(latencies, 0.95).toFixed(1)} ms, longest ${Math.max(...latencies).toFixed(1)} ms over ${latencies.length} keys, outline ${outlineOpen ? 'open' : 'closed'}`);
  }
} finally {
  await shell.close();
}
