// Find-and-replace and column dragging in the real shell: the same scenarios as run.ts, driven
// through the editor pane's own find bar in the shell's page. Each figure is taken inside the
// page, so WebDriver's round trips fall on none of them. Each keystroke is given two figures:
// its work (with the bar's rendering) up to the end of the layout it causes, and from the event to the next
// frame's paint. Typing in the body is measured with the busy query and with none, in turns, so
// that the difference between the two is what find adds to the editor's own keystroke.
// KEY_DETAIL=1 lists every body key, replace-all and undo with its parts and the editor listeners that took a millisecond or more.
// Run from spa/ (after scripts/build.sh, or with VANTREL_BINARY set):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/find/shell.ts
import { loadavg } from 'node:os';
import MarkdownIt from 'markdown-it';
// @ts-expect-error: plain JavaScript helpers of the shell's end-to-end suite
import { VISIBLE_PANE, fillDocument, openEditor, setUpLocalLibrary } from '../../shell/e2e/editorActions.mjs';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { startShell } from '../../shell/e2e/webdriver.mjs';
import { mixedMarkdown } from '../markdown/corpus';
import { figures } from './figures';

const KEYSTROKE_BAR_MS = 50;
const REPLACE_BAR_MS = 200;
const FRAME_BAR_MS = 16;
const BODY_KEYSTROKES = Number(process.env.KEYSTROKES ?? 41);
const REPLACE_RUNS = Number(process.env.RUNS ?? 5);

/** One change timed in the page: to the end of its layout, to the next frame, and the editor's share. */
interface Timing {
  laidOut: number;
  painted: number;
  apply: number;
  view: number;
  /** The change's own call (the editor's dispatch with its listeners), the tasks queued before its layout (renders), the layout. */
  call: number;
  settle: number;
  layout: number;
  /** The wall clock at its start, to line it up with the web process's own logs (JSC_logGC=1). */
  wall: number;
  /** With KEY_DETAIL, the editor's event listeners that took a millisecond or more. */
  listeners: string;
}

/** A body keystroke: where it was typed, by top-level block and text block, and whether that block was drawn. */
type BodyKey = Timing & { place: string; at: number };

type Shell = {
  execute(script: string, args?: unknown[]): Promise<any>;
  executeAsync(script: string, args?: unknown[]): Promise<any>;
  waitFor(condition: string, timeoutMs?: number): Promise<void>;
  close(): Promise<void>;
};

// Helpers defined once in the page: the find bar's fields and buttons, and timing a change
// both to the end of its layout and to the next frame.
const PAGE_HELPERS = `
  const pane = document.querySelector('${VISIBLE_PANE}');
  const surface = pane.querySelector('.ProseMirror');
  const editor = surface.editor;
  const bar = () => pane.querySelector('.vt-find-bar');
  const button = (label) => [...bar().querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === label);
  const setField = (field, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const queryField = () => bar().querySelector('input[type="search"]');
  const total = () => Number((/\\/\\s*(\\d+)/.exec(pane.querySelector('[data-testid="find-counter"]').textContent) ?? [0, 0])[1]);
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  // The bar renders its answer in a microtask after the event: a message task runs after it.
  const afterMicrotasks = () => new Promise((resolve) => { const channel = new MessageChannel(); channel.port1.onmessage = resolve; channel.port2.postMessage(null); });
  // The editor's share of each change: its state's transaction (every plugin's state, find's
  // among them) and its view's update (the document's DOM with every plugin's decorations).
  const parts = (window.__findBenchParts ??= { apply: 0, view: 0 });
  const measure = (target, name, part) => {
    const original = target[name];
    target[name] = function (...args) {
      const start = performance.now();
      try { return original.apply(this, args); } finally { parts[part] += performance.now() - start; }
    };
  };
  if (!window.__findBenchMeasured) {
    window.__findBenchMeasured = true;
    window.__findBenchListeners = [];
    // With KEY_DETAIL, every editor event listener that takes a millisecond or more is named.
    if (${Boolean(process.env.KEY_DETAIL)}) {
      editor.emit = function (event, ...args) {
        for (const callback of this.callbacks[event] ?? []) {
          const begin = performance.now();
          callback.apply(this, args);
          const spent = performance.now() - begin;
          if (spent >= 1) window.__findBenchListeners.push(event + ' ' + spent.toFixed(0) + ' ms: ' + String(callback).slice(0, 70).replace(/\\s+/g, ' '));
        }
        return this;
      };
    }
    measure(Object.getPrototypeOf(editor.state), 'applyTransaction', 'apply');
    measure(Object.getPrototypeOf(editor.view), 'updateState', 'view');
  }
  const timed = async (task) => {
    parts.apply = parts.view = 0;
    window.__findBenchListeners = [];
    const wall = Date.now();
    const start = performance.now();
    task();
    const called = performance.now();
    await afterMicrotasks();
    const settled = performance.now();
    document.body.offsetHeight;
    const end = performance.now();
    const laidOut = end - start;
    const { apply, view } = parts;
    await nextFrame();
    return { laidOut, painted: performance.now() - start, apply, view, call: called - start, settle: settled - called, layout: end - settled, wall, listeners: window.__findBenchListeners.join(' ; ') };
  };
  // Positions after an inserted character move on by one, so that later keys still land in text.
  const followInsertion = (positions, at) => {
    for (let index = 0; index < positions.length; index++) if (positions[index] > at) positions[index]++;
  };
  const textPositions = () => {
    const positions = [];
    editor.state.doc.descendants((node, pos) => { if (node.isText) positions.push(pos + 1); });
    return positions;
  };
`;

const html = new MarkdownIt({ html: false }).render(mixedMarkdown(1_000_000).text);
const shell: Shell = await startShell({ timeouts: { script: 600000 } });
try {
  await setUpLocalLibrary(shell, 'benchmark password');
  await openEditor(shell);
  await fillDocument(shell, 'Find bench', html);
  // The editor settles (windowing, idle highlighting) before anything is timed.
  await new Promise((resolve) => setTimeout(resolve, 3000));

  const find = (await shell.executeAsync(
    `const [bodyKeystrokes, replaceRuns, done] = arguments;
     ${PAGE_HELPERS}
     (async () => {
       editor.commands.focus();
       editor.commands.setTextSelection(1);
       window.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true, cancelable: true }));
       // A person types the first key a moment after the bar opens.
       await new Promise((resolve) => setTimeout(resolve, 500));
       const query = [];
       for (const text of ['second item', 'paragraph', 'console.log']) {
         for (let length = 1; length <= text.length; length++) query.push(await timed(() => setField(queryField(), text.slice(0, length))));
       }
       // A query with about 10,000 matches.
       let busy = null;
       for (const text of ['with', 'item', 'text', 'ta', 'ed', 'ion', 'an', 'on', 'it', 'te', 'th']) {
         setField(queryField(), text);
         await nextFrame();
         const count = total();
         if (!busy || Math.abs(count - 10000) < Math.abs(busy.total - 10000)) busy = { query: text, total: count };
       }
       // Typing in the body, with the busy query active and with none, in turns.
       const positions = textPositions();
       const busyKeys = [], plainKeys = [];
       for (let i = 0; i < bodyKeystrokes; i++) {
         for (const active of [true, false]) {
           setField(queryField(), active ? busy.query : '');
           await nextFrame();
           const at = positions[(i * 7919) % positions.length];
           const $at = editor.state.doc.resolve(at);
           const shown = $at.depth > 0 ? editor.view.nodeDOM($at.before(1)) : null;
           const place = ($at.depth > 0 ? $at.node(1).type.name : '-') + '/' + $at.parent.type.name + (shown && shown.classList && shown.classList.contains('vt-block-placeholder') ? '' : ' drawn');
           const timing = await timed(() => editor.view.dispatch(editor.state.tr.insertText('x', at)));
           (active ? busyKeys : plainKeys).push({ ...timing, place, at });
           followInsertion(positions, at);
         }
       }
       // Replace-all through the bar's button, then the editor's undo.
       button('Find and replace').click();
       await nextFrame();
       setField(bar().querySelector('input[type="text"]'), 'Z');
       const replaceAll = [], undo = [];
       let replaced = 0;
       for (let run = 0; run < replaceRuns; run++) {
         setField(queryField(), '');
         await nextFrame();
         setField(queryField(), busy.query);
         // The bar may show the new count a frame later: the button stays disabled until it does.
         for (let frames = 0; frames < 100 && button('Replace all').disabled; frames++) await nextFrame();
         replaced = total();
         const before = editor.state.doc;
         replaceAll.push(await timed(() => button('Replace all').click()));
         if (editor.state.doc === before || total() !== 0) throw new Error('Replace all left the matches of run ' + run + ' in place');
         await new Promise((resolve) => setTimeout(resolve, 500));
         undo.push(await timed(() => editor.commands.undo()));
         await new Promise((resolve) => setTimeout(resolve, 500));
       }
       done({ query, busy, busyKeys, plainKeys, replaceAll, undo, replaced });
     })().catch((error) => done({ error: String(error) }));`,
    [BODY_KEYSTROKES, REPLACE_RUNS],
  )) as Record<'query' | 'replaceAll' | 'undo', Timing[]> & Record<'busyKeys' | 'plainKeys', BodyKey[]> & { busy: { query: string; total: number }; replaced: number; error?: string };
  if (find.error) throw new Error(find.error);

  // Dragging a column of a 50-row table, in a document of its own.
  const rows = Array.from({ length: 50 }, (_, i) => `| row ${i} | some text | more text |`);
  await fillDocument(shell, 'Table bench', new MarkdownIt({ html: false }).render(['| a | b | c |', '| --- | --- | --- |', ...rows].join('\n')));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const drag = (await shell.executeAsync(
    `const done = arguments[0];
     ${PAGE_HELPERS}
     (async () => {
       const header = surface.querySelector('th');
       header.scrollIntoView({ block: 'center' });
       await nextFrame();
       const rect = header.getBoundingClientRect();
       const x = rect.right - 2;
       const y = rect.top + rect.height / 2;
       header.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: x, clientY: y }));
       header.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientX: x, clientY: y, button: 0, buttons: 1 }));
       const frames = [];
       for (let step = 1; step <= 60; step++) {
         let frameStart = 0;
         requestAnimationFrame(() => (frameStart = performance.now()));
         window.dispatchEvent(new MouseEvent('mousemove', { clientX: x + step * 4, clientY: y, buttons: 1 }));
         await new Promise((resolve) => requestAnimationFrame(() => {
           surface.querySelector('table').offsetWidth;
           frames.push(performance.now() - frameStart);
           resolve();
         }));
       }
       window.dispatchEvent(new MouseEvent('mouseup', { clientX: x + 240, clientY: y }));
       await nextFrame();
       done({ frames, storedWidth: editor.state.doc.firstChild.firstChild.firstChild.attrs.colwidth?.[0] ?? null });
     })();`,
  )) as { frames: number[]; storedWidth: number | null };

  const line = (label: string, samples: number[], bar: number, judge: 'p95' | 'max' = 'p95') => {
    const f = figures(samples);
    console.log(
      `  ${label.padEnd(62)} median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms (n=${f.count}; bar ${bar} ms)  ${f[judge] < bar ? 'ok' : 'OVER BAR'}`,
    );
  };
  const median = (timings: Timing[], key: 'laidOut' | 'painted' | 'apply' | 'view') => figures(timings.map((t) => t[key])).median;
  /** The figures of one scenario: to layout (judged), to the next frame, and the editor's share. */
  const scenario = (label: string, timings: Timing[], bar: number, painted = true) => {
    line(`${label}, to layout`, timings.map((t) => t.laidOut), bar);
    if (painted) line(`${label}, to the next frame`, timings.map((t) => t.painted), bar);
    console.log(`    of which (medians): editor state ${median(timings, 'apply').toFixed(1)} ms, editor view ${median(timings, 'view').toFixed(1)} ms`);
  };
  console.log(`Shell, body of ${(mixedMarkdown(1_000_000).text.length / 1e6).toFixed(2)} MB (machine load ${loadavg()[0].toFixed(1)})`);
  scenario('each keystroke in the query field', find.query, KEYSTROKE_BAR_MS);
  scenario(`body keystroke, "${find.busy.query}" active (${find.busy.total} matches)`, find.busyKeys, KEYSTROKE_BAR_MS);
  scenario('body keystroke, no query (reference, no bar)', find.plainKeys, Infinity);
  /** A change's time to layout in parts: its call (the editor's state, its view and the listeners), the queued tasks, the layout. */
  const split = (t: Timing) =>
    `${t.call.toFixed(0)} = ${t.apply.toFixed(0)} + ${t.view.toFixed(0)} + ${(t.call - t.apply - t.view).toFixed(0)} | ${t.settle.toFixed(0)} | ${t.layout.toFixed(0)}`;
  if (process.env.KEY_DETAIL) {
    for (const [label, keys] of [['with the query', find.busyKeys], ['with none', find.plainKeys]] as const) {
      console.log(`  body keys ${label}, in order: wall clock, to layout (call = state + view + listeners | queued tasks | layout), to the next frame, place`);
      for (const k of keys) {
        console.log(`    ${k.wall} ${k.laidOut.toFixed(0).padStart(4)} ms (${split(k)}), ${k.painted.toFixed(0)} ms, ${k.place} at ${k.at}`);
        if (k.listeners) console.log(`      ${k.listeners}`);
      }
    }
  }
  const added = (key: 'laidOut' | 'painted' | 'apply' | 'view') => (median(find.busyKeys, key) - median(find.plainKeys, key)).toFixed(1);
  console.log(
    `  what find adds to a body keystroke (difference of medians): ${added('laidOut')} ms to layout, ${added('painted')} ms to the next frame, ` +
      `${added('apply')} ms editor state, ${added('view')} ms editor view`,
  );
  scenario(`replace-all of ${find.replaced} matches, one step`, find.replaceAll, REPLACE_BAR_MS, false);
  scenario('its undo', find.undo, REPLACE_BAR_MS, false);
  if (process.env.KEY_DETAIL) {
    for (const [label, runs] of [['replace-alls', find.replaceAll], ['undos', find.undo]] as const) {
      console.log(`  ${label}, in order: wall clock, to layout (call = state + view + listeners | queued tasks | layout)`);
      for (const r of runs) {
        console.log(`    ${r.wall} ${r.laidOut.toFixed(0).padStart(4)} ms (${split(r)})`);
        if (r.listeners) console.log(`      ${r.listeners}`);
      }
    }
  }
  console.log(`Shell, dragging a column of a 50-row table (stored width ${drag.storedWidth} px)`);
  line('work per frame', drag.frames, FRAME_BAR_MS, 'max');
} finally {
  await shell.close();
}
