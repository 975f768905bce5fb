// Runs inside the browser engine: mounts the documents panel over 10,000
// documents in 500 folders (100 top-level folders with 4 subfolders each, 20
// documents in every folder), then measures its first render, the expansion
// of every folder one by one, and scrolling the fully expanded tree.
import { Globe, Moon, Sun } from 'lucide-react';
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { DocumentSummary, Folder } from '../../spa/src/frame/api/operations/library';
import { I18nProvider } from '../../spa/src/frame/i18n/I18nProvider';
import { DocumentsPanel, type DocumentsPanelProps } from '../../spa/src/workspace/documents/DocumentsPanel';

const TOP_LEVEL = 100;
const SUBFOLDERS = 4;
const PER_FOLDER = 20;

/** The bar every frame is held to. */
const FRAME_BAR_MS = 16;

export interface Figures {
  median: number;
  p95: number;
  max: number;
  count: number;
  /** How many samples are over the frame bar. */
  over: number;
}

export interface FirstRender {
  /**
   * The longest stretch the main thread was busy from the mount until the frame that paints the rows: a task, or
   * a frame's callbacks, style, layout and paint, or such back to back with nothing else let in between.
   */
  longest: number;
  /** From the mount to the end of the frame that paints the rows. */
  total: number;
  /** The mount's own task: the panel's first render and commit. */
  mount: number;
  /** The busy stretches over the bar. */
  over: number;
  /** Frames from the mount up to and with the one that paints the rows. */
  frames: number;
  /** The busy stretches of 4 ms and more and the frames (F), each with its start in ms after the mount. */
  timeline: string;
}

export interface FirstRenderResult {
  folders: number;
  documents: number;
  first: FirstRender;
}

export interface PanelResult {
  folders: number;
  documents: number;
  rows: number;
  first: FirstRender;
  expand: Figures;
  scroll: Figures;
  /** Animation frames during the scroll that came more than one 60 Hz interval late. */
  scrollMissed: number;
  /** Main-thread work of each frame: the update, style, layout and paint, without the wait for the frame. */
  expandWork: Figures;
  scrollWork: Figures;
  /** A scroll frame's work in parts: the script of its animation-frame callbacks (the panel's update), then style and layout, then the rest (paint). */
  scrollScript: Figures;
  scrollStyleLayout: Figures;
  scrollRest: Figures;
  /** Each scroll frame over the bar: its number, then its work as script + style and layout + the rest, and the rows it mounted. */
  scrollOver: string;
  /**
   * Each scroll frame's start and end on the wall clock (ms since the epoch, `performance.timeOrigin` based) and the
   * rows it mounted, so that the shell's benchmark can read the page thread's CPU time over each from outside.
   */
  scrollFrames: Array<[start: number, end: number, mounted: number]>;
  /** The same for the plain list's frames. */
  plainFrameTimes: Array<[start: number, end: number]>;
  lastRowShown: boolean;
  /** The same scroll of a plain list of static text rows: the engine's own cost, for reference. */
  plainWork: Figures;
  plainFrames: Figures;
}

function figures(samples: number[]): Figures {
  const sorted = [...samples].sort((a, b) => a - b);
  return {
    median: sorted[Math.floor(sorted.length / 2)] ?? 0,
    p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))] ?? 0,
    max: sorted[sorted.length - 1] ?? 0,
    count: sorted.length,
    over: sorted.filter((sample) => sample > FRAME_BAR_MS).length,
  };
}

function library(): { folders: Folder[]; documents: DocumentSummary[] } {
  const folders: Folder[] = [];
  for (let top = 0; top < TOP_LEVEL; top++) {
    folders.push({ folderId: `f${top}`, name: `Project ${top}`, parentFolderId: null, organizerKind: null });
    for (let sub = 0; sub < SUBFOLDERS; sub++) folders.push({ folderId: `f${top}-${sub}`, name: `Part ${sub + 1}`, parentFolderId: `f${top}`, organizerKind: null });
  }
  const documents: DocumentSummary[] = [];
  for (const folder of folders) {
    for (let index = 0; index < PER_FOLDER; index++) {
      documents.push({
        docId: `${folder.folderId}-d${index}`,
        title: `Notes ${index} on the quiet river`,
        folderId: folder.folderId,
        sortOrder: index,
        revision: 1,
        createdAt: '2026-01-01T00:00:00.000Z',
        updatedAt: '2026-02-03T00:00:00.000Z',
        tags: index % 4 === 0 ? ['draft', 'team', 'q1'] : [],
      });
    }
  }
  return { folders, documents };
}

/** What another page of the application draws: a header with a heading and icon buttons, then a list of titles with dates. */
function earlierPage() {
  const button = (label: string, icon: typeof Moon) =>
    createElement('button', { type: 'button', className: 'rounded p-1 text-neutral-500 hover:bg-neutral-100', title: label, 'aria-label': label }, createElement(icon, { 'aria-hidden': true, className: 'h-4 w-4' }));
  return createElement(
    'section',
    { className: 'flex h-full min-h-0 flex-col', 'aria-label': 'Home' },
    createElement(
      'header',
      { className: 'flex items-center gap-1 border-b border-neutral-200 px-2 py-1.5' },
      createElement(Globe, { 'aria-hidden': true, className: 'h-4 w-4 text-neutral-500' }),
      createElement('h2', { className: 'mr-auto text-sm font-semibold' }, 'Continue writing'),
      button('Light', Sun),
      button('Dark', Moon),
    ),
    createElement(
      'ul',
      { className: 'min-h-0 flex-1 overflow-y-auto', role: 'list' },
      Array.from({ length: 20 }, (_, index) =>
        createElement(
          'li',
          { key: index, className: 'flex items-center gap-1 px-3 py-1 text-sm', 'aria-current': index === 0 ? 'page' : undefined },
          createElement('span', { className: 'min-w-0 flex-1 truncate' }, `Letter ${index} to the harbour office`),
          createElement('span', { className: 'shrink-0 text-[11px] text-neutral-400' }, `${index + 1} Feb 2026`),
        ),
      ),
    ),
  );
}

const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));

/**
 * Runs `then` in the first task after this point: a message the window posts to itself, a task of the page's own
 * event loop in both engines. A MessageChannel's message would not do in WebKit: it reaches its port through
 * another process, so the wait for that round trip (several ms on a loaded machine) would count as the page's work,
 * and every port never closed is asked after over that IPC while the page runs.
 */
const PROBE = 'vantrel-panel-bench-probe';
let probed: (() => void) | null = null;
window.addEventListener('message', (event) => {
  if (event.source === window && event.data === PROBE) probed?.();
});
function afterTask(then: () => void) {
  probed = then;
  window.postMessage(PROBE, '*');
}

/** The work of the coming frame after this point: the rest of its callbacks, style, layout and paint, up to the first task after it. */
const frameWork = (onStart?: (start: number) => void) =>
  new Promise<number>((resolve) =>
    requestAnimationFrame(() => {
      const start = performance.now();
      onStart?.(start);
      afterTask(() => resolve(performance.now() - start));
    }),
  );

/**
 * Runs `mount` in a task of its own, then watches the main thread until a frame has painted what `shown` looks
 * for: back-to-back messages the window posts to itself mark the moments it was free, so each gap between two of them is
 * one busy stretch (a task, or a frame's rendering) and nothing the page does in between goes unseen.
 */
function firstRender(mount: () => void, shown: () => boolean): Promise<FirstRender> {
  return new Promise((resolve) => {
    const stretches: number[] = [];
    const timeline: string[] = [];
    let last = 0;
    let started = 0;
    let mountTime = 0;
    let frames = 0;
    let painted = false;
    const watchFrames = () =>
      requestAnimationFrame(() => {
        frames += 1;
        timeline.push(`F${frames}@${(performance.now() - started).toFixed(1)}`);
        // This frame's rendering follows this callback: the next message after it closes the run.
        if (shown()) painted = true;
        else watchFrames();
      });
    const probe = () => {
      const now = performance.now();
      if (started === 0) {
        started = now;
        mount();
        mountTime = performance.now() - now;
        watchFrames();
      } else {
        stretches.push(now - last);
        if (now - last >= 4) timeline.push(`${(now - last).toFixed(1)}@${(last - started).toFixed(1)}`);
      }
      last = now;
      if (painted && stretches.length > 0) {
        resolve({
          longest: Math.max(...stretches),
          total: now - started,
          mount: mountTime,
          over: stretches.filter((ms) => ms > FRAME_BAR_MS).length,
          frames,
          timeline: timeline.join(' '),
        });
        return;
      }
      afterTask(probe);
    };
    afterTask(probe);
  });
}

/**
 * For reference, the engine's own cost of the same scroll: a plain list of static text rows as tall as the
 * expanded tree, with no script, scrolled 400 px a frame for `frames` frames.
 */
async function plainListScroll(column: HTMLElement, rows: number, frames: number): Promise<{ work: Figures; frames: Figures; times: Array<[number, number]> }> {
  const list = document.createElement('div');
  list.className = 'min-h-0 flex-1 overflow-y-auto text-sm';
  list.innerHTML = Array.from({ length: rows }, (_, index) => `<div class="h-[30px] truncate px-3 leading-[30px]">Notes ${index} on the quiet river</div>`).join('');
  column.appendChild(list);
  await nextFrame();
  await nextFrame();
  const work: number[] = [];
  const deltas: number[] = [];
  const times: Array<[number, number]> = [];
  let last = await nextFrame();
  for (let frame = 0; frame < frames && list.scrollTop + list.clientHeight < list.scrollHeight - 1; frame++) {
    list.scrollTop += 400;
    let start = 0;
    const done = await frameWork((at) => (start = at));
    work.push(done);
    times.push([performance.timeOrigin + start, performance.timeOrigin + start + done]);
    const now = performance.now();
    deltas.push(now - last);
    last = now;
  }
  list.remove();
  return { work: figures(work), frames: figures(deltas), times };
}

/**
 * `pause` is awaited between the phases (the shell's benchmark samples the web process's threads there); with
 * `only` 'first', the run ends after the first render; `expandAtMost` folders are expanded (all by default).
 */
export async function run(
  pause: (phase: 'scroll' | 'plain' | 'end') => Promise<void> = async () => undefined,
  only?: 'first',
  expandAtMost = Number.POSITIVE_INFINITY,
): Promise<PanelResult | FirstRenderResult> {
  const { folders, documents } = library();
  const noop = () => undefined;
  const props: DocumentsPanelProps = {
    documents,
    folders,
    activeDocId: null,
    loading: false,
    creating: false,
    onSelect: noop,
    onCreate: noop,
    onCreateFolder: noop,
    onRenameFolder: noop,
    onRenameDoc: async () => true,
    onDelete: noop,
    onDeleteMany: async () => true,
    onDeleteFolder: noop,
    onMoveDoc: noop,
    onMoveMany: async () => true,
    onReorderDocuments: noop,
    onMoveFolder: noop,
  };
  const host = document.createElement('div');
  host.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#fff;display:flex';
  const column = document.createElement('div');
  column.style.cssText = 'width:320px;height:100%;display:flex;flex-direction:column;border-right:1px solid #ddd';
  host.appendChild(column);
  document.body.appendChild(host);
  // The host covers the application's own page, which stays out of the frames while the panel is measured: the
  // shell opens on its landing page, whose backdrop animates blurred shapes, and painted in software that repaint
  // (about 100 ms a frame) would be charged to every frame of the panel drawn over it. The editor page has no such animation.
  const appRoot = document.getElementById('root');
  const appDisplay = appRoot?.style.display ?? '';
  if (appRoot) appRoot.style.display = 'none';
  // The application has drawn other pages before the editor page mounts its panel: its root (with the interface
  // language, which sets the document's) is in place, and React's and the engine's common paths (elements with
  // classes and ARIA attributes, buttons with the interface's icons, headings and lists of small text), the
  // stylesheet's first use and the fonts of that text belong to the page's start, not to the panel. A stand-in for
  // such a page (a heading and buttons, a list of titles and dates, nothing of the panel's own) settles them first;
  // then the editor page's line shown while its list of documents loads replaces it; the panel mounts when the list arrives.
  const root = createRoot(column);
  flushSync(() => root.render(createElement(I18nProvider, null, earlierPage())));
  await nextFrame();
  await nextFrame();
  flushSync(() => root.render(createElement(I18nProvider, null, createElement('p', { className: 'px-3 py-2 text-sm text-neutral-500' }, 'Loading…'))));
  await nextFrame();
  await nextFrame();

  // First render: from mounting until the rows are painted. The mount runs in a task of its own, as when the page's
  // data arrives; run inside an animation-frame callback, that frame's style, layout and paint would follow in the
  // same task. The panel may spread its work over several tasks and frames: every one of them up to the frame that
  // paints the rows counts, and the longest is the figure.
  performance.mark('panel-mount');
  const first = await firstRender(
    () => flushSync(() => root.render(createElement(I18nProvider, null, createElement(DocumentsPanel, props)))),
    () => column.querySelector('[data-tree-row]') !== null,
  );
  performance.mark('panel-mount-end');
  // The first click comes in a task of its own, as a user's would: run on in the task that saw the rows painted,
  // the first expansion would be traced as part of the first render.
  await new Promise<void>((resolve) => afterTask(resolve));
  if (only === 'first') {
    root.unmount();
    host.remove();
    if (appRoot) appRoot.style.display = appDisplay;
    return { folders: folders.length, documents: documents.length, first };
  }
  const tree = column.querySelector<HTMLElement>('[role="tree"]')!;

  // Every folder expanded by a click, as a user would: the time from each click to the next frame.
  const expand: number[] = [];
  const expandWork: number[] = [];
  performance.mark('panel-expand');
  for (;;) {
    const collapsed = tree.querySelector<HTMLElement>('[aria-expanded="false"]');
    if (collapsed && expand.length < expandAtMost) {
      const start = performance.now();
      collapsed.click();
      await Promise.resolve();
      const clicked = performance.now() - start;
      expandWork.push(clicked + (await frameWork()));
      expand.push(performance.now() - start);
      continue;
    }
    if (tree.scrollTop + tree.clientHeight >= tree.scrollHeight - 1) break;
    tree.scrollTop += tree.clientHeight;
    await nextFrame();
    await nextFrame();
  }
  performance.mark('panel-expand-end');
  const rows = Math.round(tree.scrollHeight / 30);

  // Scrolling the expanded tree from top to bottom, 400 px a frame.
  tree.scrollTop = 0;
  await nextFrame();
  await nextFrame();
  await pause('scroll');
  performance.mark('panel-scroll');
  const deltas: number[] = [];
  const scrollWork: number[] = [];
  // The panel's scroll listener asks for its animation frame first; this one runs after the panel's update
  // and forces style and layout with a read, so the frame's work splits into script, style and layout, and the rest.
  let frameStart = 0;
  let split = { script: 0, styleLayout: 0 };
  const splitFrame = () =>
    requestAnimationFrame(() => {
      const scripted = performance.now();
      tree.getBoundingClientRect();
      split = { script: scripted - frameStart, styleLayout: performance.now() - scripted };
    });
  tree.addEventListener('scroll', splitFrame);
  const scrollScript: number[] = [];
  const scrollStyleLayout: number[] = [];
  const scrollRest: number[] = [];
  const scrollOver: string[] = [];
  const scrollFrames: Array<[number, number, number]> = [];
  // Rows mounted in each frame: the row elements the frame adds to the tree.
  let mounted = 0;
  const mounts = new MutationObserver((records) => {
    for (const record of records) for (const node of record.addedNodes) if (node instanceof HTMLElement && node.dataset.treeRow !== undefined) mounted += 1;
  });
  mounts.observe(tree, { childList: true, subtree: true });
  let last = await nextFrame();
  while (tree.scrollTop + tree.clientHeight < tree.scrollHeight - 1 && deltas.length < 5000) {
    tree.scrollTop += 400;
    mounted = 0;
    const work = await frameWork((start) => (frameStart = start));
    scrollWork.push(work);
    scrollScript.push(split.script);
    scrollStyleLayout.push(split.styleLayout);
    scrollRest.push(work - split.script - split.styleLayout);
    scrollFrames.push([performance.timeOrigin + frameStart, performance.timeOrigin + frameStart + work, mounted]);
    if (work > FRAME_BAR_MS)
      scrollOver.push(`#${scrollWork.length} ${work.toFixed(1)}=${split.script.toFixed(1)}+${split.styleLayout.toFixed(1)}+${(work - split.script - split.styleLayout).toFixed(1)} (${mounted} rows mounted)`);
    const now = performance.now();
    deltas.push(now - last);
    last = now;
  }
  tree.removeEventListener('scroll', splitFrame);
  mounts.disconnect();
  performance.mark('panel-scroll-end');
  await nextFrame();
  // The last row in tree order: the last top-level folder lists its subfolders first, then its own documents.
  const lastRowShown = tree.querySelector(`[data-tree-row="doc:f${TOP_LEVEL - 1}-d${PER_FOLDER - 1}"]`) !== null;
  root.unmount();
  await pause('plain');
  const plain = await plainListScroll(column, rows, 200);
  await pause('end');
  host.remove();
  if (appRoot) appRoot.style.display = appDisplay;
  return {
    folders: folders.length,
    documents: documents.length,
    rows,
    first,
    expand: figures(expand),
    scroll: figures(deltas),
    scrollMissed: deltas.filter((delta) => delta > 1.5 * (1000 / 60)).length,
    expandWork: figures(expandWork),
    scrollWork: figures(scrollWork),
    scrollScript: figures(scrollScript),
    scrollStyleLayout: figures(scrollStyleLayout),
    scrollRest: figures(scrollRest),
    scrollOver: scrollOver.join(' '),
    scrollFrames,
    plainFrameTimes: plain.times,
    lastRowShown,
    plainWork: plain.work,
    plainFrames: plain.frames,
  };
}
