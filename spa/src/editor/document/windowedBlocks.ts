import { Extension, isMacOS } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { pageSearchKey } from '../search/pageSearch';
import { engineSkipsOffscreenCheaply } from '../themes/offscreenSkipping';
import { estimatedBlockHeight } from './blockHeightEstimate';
import { absorbSurprise, blockTops, hiddenRuns, windowAround, type BlockRange } from './blockWindow';

import { BLOCK_SPACER_CLASS, EDITOR_SCROLL_CLASS, SHOWN_BLOCK_CLASS, SPACER_HEIGHT_PROPERTY, WINDOWED_CLASS } from './windowClasses';

/** Where the blocks laid out around the viewport begin and end (top-level block boundaries). */
interface WindowState {
  from: number;
  to: number;
}

const windowKey = new PluginKey<WindowState>('windowedBlocks');

/** Blocks laid out before the first measurement: about this many pixels from the top. */
const FIRST_WINDOW_PX = 3000;
/** The most blocks the scroll window holds, whatever their estimated heights. */
const WINDOW_BLOCK_LIMIT = 600;
/** Laid out beyond the viewport on each side, in viewport heights, and how close it may come before the window moves. */
const MARGIN_VIEWPORTS = 1.5;
const SLACK_VIEWPORTS = 0.5;
/** Hidden blocks give up height down to this share of their estimate when a shown block turns out taller. */
const FLOOR_SHARE = 0.25;
/** How far a surprise is passed on among hidden blocks before the rest is left to move. */
const ABSORB_REACH = 400;
/** Blocks measured at one width before their estimates are scaled to match. */
const CALIBRATION_SAMPLES = 20;
const DEFAULT_WIDTH_PX = 700;
const DEFAULT_LINE_PX = 28;
const AVERAGE_CHAR_EM = 0.5;

/** The start of every top-level block, per document. */
const startsByDoc = new WeakMap<ProseMirrorNode, number[]>();

function blockStarts(doc: ProseMirrorNode): number[] {
  let starts = startsByDoc.get(doc);
  if (!starts) {
    const found: number[] = [];
    doc.forEach((_child, offset) => found.push(offset));
    starts = found;
    startsByDoc.set(doc, starts);
  }
  return starts;
}

/** The index of the top-level block holding `pos` (the last one for the document's end). */
function blockIndexAt(starts: readonly number[], pos: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= pos) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** Block heights: measured once a block was shown, estimated before; calibrated per editor width. */
class BlockHeights {
  private notional = new WeakMap<ProseMirrorNode, number>();
  private estimates = new WeakMap<ProseMirrorNode, number>();
  private charsPerLine = DEFAULT_WIDTH_PX / (16 * AVERAGE_CHAR_EM);
  private linePx = DEFAULT_LINE_PX;
  private scale = 1;
  calibrated = false;
  private sampleCount = 0;
  private measuredSum = 0;
  private estimatedSum = 0;
  width = 0;
  generation = 0;

  /** The height a block takes in the layout when not shown. */
  of(node: ProseMirrorNode): number {
    return this.notional.get(node) ?? this.estimate(node);
  }

  floor(node: ProseMirrorNode): number {
    return this.estimate(node) * FLOOR_SHARE;
  }

  set(node: ProseMirrorNode, height: number): void {
    this.notional.set(node, height);
  }

  private estimate(node: ProseMirrorNode): number {
    let raw = this.estimates.get(node);
    if (raw === undefined) {
      raw = estimatedBlockHeight(node, this.charsPerLine, this.linePx);
      this.estimates.set(node, raw);
    }
    return raw * this.scale;
  }

  /** A new width makes every height unknown again. */
  reset(width: number, fontPx: number, linePx: number): void {
    this.notional = new WeakMap();
    this.estimates = new WeakMap();
    this.width = width;
    this.charsPerLine = Math.max(20, width / (fontPx * AVERAGE_CHAR_EM));
    this.linePx = linePx;
    this.scale = 1;
    this.calibrated = false;
    this.sampleCount = 0;
    this.measuredSum = 0;
    this.estimatedSum = 0;
    this.generation += 1;
  }

  /**
   * Scales estimates by how measured blocks compare with theirs, once enough were measured at
   * this width; answers whether the scale was just set (every spacer changes then).
   */
  calibrate(samples: ReadonlyArray<{ node: ProseMirrorNode; height: number }>): boolean {
    if (this.calibrated) return false;
    for (const { node, height } of samples) {
      this.sampleCount += 1;
      this.measuredSum += height;
      this.estimatedSum += this.estimate(node);
    }
    if (this.sampleCount < CALIBRATION_SAMPLES) return false;
    if (this.estimatedSum > 0) this.scale = Math.min(4, Math.max(0.25, this.measuredSum / this.estimatedSum));
    this.calibrated = true;
    this.generation += 1;
    return true;
  }
}

/** What one decoration build showed: its document, the shown blocks and the hidden runs, in order. */
interface WindowBuild {
  doc: ProseMirrorNode;
  starts: number[];
  shown: number[];
  runs: BlockRange[];
  /** Each run's spacer height as drawn. */
  runHeights: number[];
  window: BlockRange;
  decorations: DecorationSet;
}

interface BuildInputs {
  doc: ProseMirrorNode;
  from: number;
  to: number;
  anchor: number;
  head: number;
  found: number;
  generation: number;
}

const sameInputs = (a: BuildInputs, b: BuildInputs) =>
  a.doc === b.doc && a.from === b.from && a.to === b.to && a.anchor === b.anchor && a.head === b.head && a.found === b.found && a.generation === b.generation;

/** The current find match's position, which must be shown to be scrolled to; -1 without one. */
function currentMatch(state: EditorState): number {
  const search = pageSearchKey.getState(state);
  return search && search.activeIndex >= 0 ? (search.ranges[search.activeIndex]?.from ?? -1) : -1;
}

function spacerElement(height: number): HTMLElement {
  const element = document.createElement('div');
  element.className = BLOCK_SPACER_CLASS;
  element.setAttribute('aria-hidden', 'true');
  element.style.setProperty(SPACER_HEIGHT_PROPERTY, `${height}px`);
  return element;
}

const sameRuns = (a: readonly BlockRange[], b: readonly BlockRange[]) =>
  a.length === b.length && a.every((run, at) => run.first === b[at].first && run.last === b[at].last);

/**
 * The decorations for the inputs. `unchangedHidden` is an earlier build whose hidden blocks the
 * document still holds unchanged at the same indices (an edit inside shown blocks): its spacer
 * heights stand, which spares summing tens of thousands of heights on every keystroke.
 */
function buildWindow(inputs: BuildInputs, heights: BlockHeights, unchangedHidden: WindowBuild | null): WindowBuild {
  const { doc } = inputs;
  const starts = blockStarts(doc);
  const count = starts.length;
  const first = blockIndexAt(starts, inputs.from);
  const last = Math.max(first, blockIndexAt(starts, Math.max(inputs.from, inputs.to - 1)));
  const shownSet = new Set<number>();
  for (let index = first; index <= last; index++) shownSet.add(index);
  // The selection's ends and their neighbours, so the caret can move on from them.
  for (const pos of [inputs.anchor, inputs.head]) {
    const index = blockIndexAt(starts, pos);
    for (let near = index - 1; near <= index + 1; near++) if (near >= 0 && near < count) shownSet.add(near);
  }
  if (inputs.found >= 0) shownSet.add(blockIndexAt(starts, inputs.found));
  const shown = [...shownSet].sort((a, b) => a - b);
  const runs = hiddenRuns(count, shown);
  const decorations: Decoration[] = [];
  for (const index of shown) {
    decorations.push(Decoration.node(starts[index], starts[index] + doc.child(index).nodeSize, { class: SHOWN_BLOCK_CLASS }));
  }
  const reuse = unchangedHidden && sameRuns(unchangedHidden.runs, runs) ? unchangedHidden.runHeights : null;
  const runHeights = runs.map((run, at) => reuse?.[at] ?? runHeight(doc, run, heights));
  runs.forEach((run, at) => {
    const height = runHeights[at];
    decorations.push(Decoration.widget(starts[run.first], () => spacerElement(height), { side: -1, key: `vt-spacer:${height}`, ignoreSelection: true }));
  });
  return { doc, starts, shown, runs, runHeights, window: { first, last }, decorations: DecorationSet.create(doc, decorations) };
}

function runHeight(doc: ProseMirrorNode, run: BlockRange, heights: BlockHeights): number {
  let height = 0;
  for (let index = run.first; index <= run.last; index++) height += heights.of(doc.child(index));
  return Math.round(height * 10) / 10;
}

/** Whether a transaction only changed the inside of blocks the build showed, keeping the block count. */
function changesOnlyShownBlocks(tr: Transaction, built: WindowBuild): boolean {
  if (tr.steps.length !== 1 || tr.doc.childCount !== built.doc.childCount) return false;
  const shown = new Set(built.shown);
  let inside = true;
  tr.mapping.maps[0].forEach((oldStart, oldEnd) => {
    const index = blockIndexAt(built.starts, oldStart);
    const start = built.starts[index];
    const end = start + built.doc.child(index).nodeSize;
    if (!shown.has(index) || oldStart <= start || oldEnd >= end) inside = false;
  });
  return inside;
}

/** The first blocks, about `px` tall by their estimates: what shows before anything was measured. */
function leadingWindow(doc: ProseMirrorNode, heights: BlockHeights, from = 0): WindowState {
  const starts = blockStarts(doc);
  let index = blockIndexAt(starts, from);
  const first = index;
  let total = 0;
  while (index < starts.length - 1 && total < FIRST_WINDOW_PX && index - first < WINDOW_BLOCK_LIMIT) {
    total += heights.of(doc.child(index));
    index += 1;
  }
  return { from: starts[first] ?? 0, to: (starts[index] ?? 0) + (doc.childCount > 0 ? doc.child(index).nodeSize : 0) };
}

/** Asks the editor to lay out the block holding `pos` now, so that it can be measured or scrolled to. */
export function revealBlock(view: EditorView, pos: number): void {
  const state = windowKey.getState(view.state);
  if (!state || view.isDestroyed) return;
  const { doc } = view.state;
  const starts = blockStarts(doc);
  const index = blockIndexAt(starts, Math.min(pos, doc.content.size));
  const from = starts[index];
  const to = from + doc.child(index).nodeSize;
  if (state.from <= from && to <= state.to) return;
  view.dispatch(view.state.tr.setMeta(windowKey, { from, to }).setMeta('addToHistory', false));
}

/** Ctrl+Home/End (and Cmd+Up/Down on Apple systems) reach the document's ends, which the browser only knows when laid out. */
function documentEndKey(event: KeyboardEvent): 'start' | 'end' | null {
  if (event.altKey) return null;
  const apple = isMacOS();
  if (apple ? !event.metaKey : !event.ctrlKey) return null;
  if (event.key === 'Home' || (apple && event.key === 'ArrowUp')) return 'start';
  if (event.key === 'End' || (apple && event.key === 'ArrowDown')) return 'end';
  return null;
}

/** PageDown (1) and PageUp (-1) without other modifiers than Shift; 0 for any other key. */
function pageKey(event: KeyboardEvent): number {
  if (event.altKey || event.ctrlKey || event.metaKey) return 0;
  return event.key === 'PageDown' ? 1 : event.key === 'PageUp' ? -1 : 0;
}

/**
 * Scrolls a page and puts the caret where it was on screen, as browsers do: their own page
 * motion may stop at the last laid-out line and scroll on without the caret.
 */
function movePage(view: EditorView, direction: number, extend: boolean): boolean {
  const scroller = view.dom.closest<HTMLElement>(`.${EDITOR_SCROLL_CLASS}`);
  if (!scroller) return false;
  const { selection } = view.state;
  const caret = view.coordsAtPos(selection.head);
  const before = scroller.scrollTop;
  const page = Math.max(scroller.clientHeight - 2 * (caret.bottom - caret.top), (caret.bottom - caret.top) * 2);
  scroller.scrollTop = before + direction * page;
  const moved = scroller.scrollTop - before;
  const area = scroller.getBoundingClientRect();
  // Where the scroll could not go all the way (the document's ends), the caret goes on by the rest.
  const top = Math.min(Math.max(caret.top + direction * page - moved + 1, area.top + 1), area.bottom - 1);
  const found = view.posAtCoords({ left: caret.left, top });
  const head = found ? found.pos : direction > 0 ? view.state.doc.content.size : 0;
  const $head = view.state.doc.resolve(head);
  const next = extend ? TextSelection.between(selection.$anchor, $head) : Selection.near($head, direction);
  view.dispatch(view.state.tr.setSelection(next));
  return true;
}

/**
 * Lays out only the top-level blocks in and near the scrolling area's viewport, the blocks
 * holding the selection's ends (and their neighbours) and the current find match. The others
 * keep their DOM but are not displayed, and each run of them is one spacer as tall as they
 * are: measured where they were shown before, estimated where not. A long document then costs
 * layout, style and memory for a few screens of blocks instead of all of them.
 *
 * When a block shown for the first time turns out taller or shorter than its estimate, hidden
 * blocks beyond it, away from the viewport, give or take the difference: what the reader sees
 * stays put, and so do the places further away that a scroll may be heading for.
 */
export const WindowedBlocks = Extension.create({
  name: 'windowedBlocks',
  addProseMirrorPlugins() {
    // Blink skips blocks out of view cheaply by itself (content-visibility).
    if (engineSkipsOffscreenCheaply()) return [];
    const heights = new BlockHeights();
    let inputs: BuildInputs | null = null;
    let build: WindowBuild | null = null;
    /** A document reached from the last build by edits inside its shown blocks only. */
    let editedInside: ProseMirrorNode | null = null;

    const decorationsFor = (state: EditorState): WindowBuild => {
      const window = windowKey.getState(state)!;
      const next: BuildInputs = {
        doc: state.doc,
        from: window.from,
        to: window.to,
        anchor: state.selection.anchor,
        head: state.selection.head,
        found: currentMatch(state),
        generation: heights.generation,
      };
      if (!build || !inputs || !sameInputs(inputs, next)) {
        inputs = next;
        build = buildWindow(next, heights, editedInside === next.doc && build?.doc !== next.doc ? build : null);
      }
      return build;
    };

    return [
      new Plugin<WindowState>({
        key: windowKey,
        state: {
          init: (_config, state) => leadingWindow(state.doc, heights),
          apply(tr, value, old, state) {
            if (tr.docChanged) editedInside = build && tr.before === build.doc && changesOnlyShownBlocks(tr, build) ? tr.doc : null;
            const requested = tr.getMeta(windowKey) as WindowState | undefined;
            if (requested) return requested;
            if (!tr.docChanged) return value;
            const from = tr.mapping.map(value.from, -1);
            const to = Math.max(from, tr.mapping.map(value.to, 1));
            const span = (doc: ProseMirrorNode, start: number, end: number) => {
              const starts = blockStarts(doc);
              return blockIndexAt(starts, Math.max(start, end - 1)) - blockIndexAt(starts, start) + 1;
            };
            // A body replaced or pasted in as a whole would map the window over all of it.
            if (span(state.doc, from, to) > 2 * span(old.doc, value.from, value.to) + 10) return leadingWindow(state.doc, heights, from);
            return { from, to };
          },
        },
        props: {
          attributes: { class: WINDOWED_CLASS },
          decorations: (state) => decorationsFor(state).decorations,
          handleKeyDown(view, event) {
            const end = documentEndKey(event);
            if (end) {
              const { doc, selection } = view.state;
              const target = end === 'end' ? Selection.atEnd(doc) : Selection.atStart(doc);
              const next = event.shiftKey ? TextSelection.between(selection.$anchor, target.$head) : target;
              view.dispatch(view.state.tr.setSelection(next).scrollIntoView());
              return true;
            }
            const page = pageKey(event);
            return page !== 0 && movePage(view, page, event.shiftKey);
          },
        },
        view: (view) => new WindowKeeper(view, heights, () => build ?? decorationsFor(view.state)),
      }),
    ];
  },
});

/** Follows the scrolling area: moves the window with the viewport and measures what it shows. */
class WindowKeeper {
  private scroller: HTMLElement | null = null;
  private frame: number | null = null;
  private resizeObserver: ResizeObserver | null = null;
  private measured: WindowBuild | null = null;
  /** The shown elements already measured: a block newly shown is measured against its spacer share. */
  private known = new Set<Element>();
  private attachTries = 0;
  /** Estimates changed scale: the spacers must be built again. */
  private rebuild = false;
  private readonly onScroll = () => this.schedule();

  constructor(
    private readonly view: EditorView,
    private readonly heights: BlockHeights,
    /** The build the editor last drew. */
    private readonly drawn: () => WindowBuild,
  ) {
    this.schedule();
  }

  update(): void {
    if (this.scroller && this.shownChanged()) this.measure();
    this.schedule();
  }

  /** Whether the editor drew other blocks than those last measured; an edit inside them is not. */
  private shownChanged(): boolean {
    const built = this.drawn();
    const last = this.measured;
    if (!last || last.doc.childCount !== built.doc.childCount || last.shown.length !== built.shown.length) return true;
    return built.shown.some((index, at) => last.shown[at] !== index);
  }

  /** The shown blocks' elements, in the build's order, or null while the page does not match it. */
  private shownElements(built: WindowBuild): HTMLElement[] | null {
    const elements: HTMLElement[] = [];
    let previous: Element | null = null;
    for (let at = 0; at < built.shown.length; at++) {
      const index = built.shown[at];
      let element: Element | null;
      if (previous && built.shown[at - 1] === index - 1) {
        element = previous.nextElementSibling;
        while (element && element.classList.contains('ProseMirror-widget')) element = element.nextElementSibling;
      } else {
        const dom = this.view.nodeDOM(built.starts[index]);
        element = dom instanceof Element ? dom : null;
      }
      if (!(element instanceof HTMLElement) || !element.classList.contains(SHOWN_BLOCK_CLASS)) return null;
      elements.push(element);
      previous = element;
    }
    return elements;
  }

  destroy(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    this.scroller?.removeEventListener('scroll', this.onScroll);
    this.resizeObserver?.disconnect();
    this.scroller = null;
  }

  private schedule(): void {
    if (this.frame === null && typeof requestAnimationFrame !== 'undefined') this.frame = requestAnimationFrame(() => this.check());
  }

  private redraw(): void {
    this.view.dispatch(this.view.state.tr.setMeta('addToHistory', false));
  }

  /** The scrolling area, found once the editor is in the page. */
  private attach(): boolean {
    if (this.scroller) return true;
    if (!this.view.dom.isConnected) {
      this.attachTries += 1;
      // The editor's element is placed into the page by its React component, a frame or so later.
      if (this.attachTries < 600) this.schedule();
      return false;
    }
    const scroller = this.view.dom.closest<HTMLElement>(`.${EDITOR_SCROLL_CLASS}`);
    if (!scroller) return false;
    this.scroller = scroller;
    scroller.addEventListener('scroll', this.onScroll, { passive: true });
    if (typeof ResizeObserver !== 'undefined') {
      this.resizeObserver = new ResizeObserver(() => this.schedule());
      this.resizeObserver.observe(scroller);
      this.resizeObserver.observe(this.view.dom);
    }
    return true;
  }

  private check(): void {
    this.frame = null;
    if (this.view.isDestroyed || !this.attach()) return;
    const scroller = this.scroller!;
    if (scroller.clientHeight <= 0 || this.view.dom.clientWidth <= 0) return;
    this.followWidth(scroller);
    if (this.shownChanged()) this.measure();
    if (this.rebuild) {
      this.rebuild = false;
      this.redraw();
    }
    const viewport = this.viewport(scroller);
    if (!viewport || this.covers(viewport)) return;
    // The heights of blocks about to be hidden, as they are now.
    this.measure();
    const { doc } = this.view.state;
    const all: number[] = new Array(doc.childCount);
    doc.forEach((child, _offset, index) => (all[index] = this.heights.of(child)));
    const span = viewport.bottom - viewport.top;
    const range = windowAround(blockTops(all), viewport.top, viewport.bottom, span * MARGIN_VIEWPORTS, WINDOW_BLOCK_LIMIT);
    if (!range) return;
    const starts = blockStarts(doc);
    const from = starts[range.first];
    const to = starts[range.last] + doc.child(range.last).nodeSize;
    const current = windowKey.getState(this.view.state)!;
    if (current.from === from && current.to === to) return;
    this.view.dispatch(this.view.state.tr.setMeta(windowKey, { from, to }).setMeta('addToHistory', false));
  }

  /** A new width changes every block's height: the block at the top edge keeps its place. */
  private followWidth(scroller: HTMLElement): void {
    const width = this.view.dom.clientWidth;
    if (width === this.heights.width) return;
    const first = this.shownElements(this.drawn())?.[0];
    const style = getComputedStyle(first ?? this.view.dom);
    const fontPx = parseFloat(style.fontSize) || 16;
    const linePx = parseFloat(style.lineHeight) || fontPx * 1.75;
    const anchor = this.topEdgeAnchor(scroller);
    this.heights.reset(width, fontPx, linePx);
    this.known.clear();
    this.measured = null;
    // Drawn with the new estimates, measured (which sets their scale), drawn again with it.
    this.redraw();
    if (this.shownChanged()) this.measure();
    this.rebuild = false;
    this.redraw();
    if (anchor) scroller.scrollTop += anchor.element.getBoundingClientRect().top - anchor.top;
  }

  private topEdgeAnchor(scroller: HTMLElement): { element: Element; top: number } | null {
    const edge = scroller.getBoundingClientRect().top;
    for (const element of this.shownElements(this.drawn()) ?? []) {
      const rect = element.getBoundingClientRect();
      if (rect.bottom > edge) return { element, top: rect.top };
    }
    return null;
  }

  /** The visible part of the scrolling area, as offsets from the top of the editor's content, and where that top is on screen. */
  private viewport(scroller: HTMLElement): { top: number; bottom: number; origin: number } | null {
    const area = scroller.getBoundingClientRect();
    const top = Math.max(area.top + scroller.clientTop, 0);
    const bottom = Math.min(area.top + scroller.clientTop + scroller.clientHeight, window.innerHeight || Infinity);
    if (bottom <= top) return null;
    const origin = this.view.dom.getBoundingClientRect().top + (parseFloat(getComputedStyle(this.view.dom).paddingTop) || 0);
    return { top: top - origin, bottom: bottom - origin, origin };
  }

  /** Whether the window's blocks reach far enough beyond the viewport on both sides. */
  private covers(viewport: { top: number; bottom: number; origin: number }): boolean {
    const built = this.drawn();
    const elements = this.shownElements(built);
    if (!elements) return false;
    const firstAt = built.shown.indexOf(built.window.first);
    const lastAt = built.shown.indexOf(built.window.last);
    if (firstAt < 0 || lastAt < 0) return false;
    const slack = (viewport.bottom - viewport.top) * SLACK_VIEWPORTS;
    const top = elements[firstAt].getBoundingClientRect().top - viewport.origin;
    const bottom = elements[lastAt].getBoundingClientRect().bottom - viewport.origin;
    const atStart = built.window.first === 0;
    const atEnd = built.window.last === built.starts.length - 1;
    return (atStart || top <= viewport.top - slack) && (atEnd || bottom >= viewport.bottom + slack);
  }

  /**
   * Records the height of every shown block (the distance from its top to the next laid-out
   * element's top). A block just shown that differs from the height its spacer gave it passes
   * the difference on to hidden blocks beyond it, away from the viewport; what cannot be passed
   * on above the viewport is made up by scrolling.
   */
  private measure(): void {
    const built = this.drawn();
    const scroller = this.scroller;
    const elements = this.shownElements(built);
    // Nothing to measure while the area is not laid out.
    if (!scroller || scroller.clientHeight <= 0 || !elements || elements.length === 0) return;
    this.measured = built;
    const edge = scroller.getBoundingClientRect().top + scroller.clientTop;
    const surprises: Array<{ index: number; surprise: number; upward: boolean }> = [];
    const samples: Array<{ node: ProseMirrorNode; height: number }> = [];
    const measuredHeights: number[] = [];
    for (let at = 0; at < elements.length; at++) {
      const element = elements[at];
      const rect = element.getBoundingClientRect();
      let next = element.nextElementSibling;
      while (next && next.getClientRects().length === 0) next = next.nextElementSibling;
      // The last block's own box: the editor's minimum height may stretch below it.
      const height = next ? next.getBoundingClientRect().top - rect.top : rect.height + (parseFloat(getComputedStyle(element).marginBottom) || 0);
      measuredHeights.push(height);
      if (this.known.has(element)) continue;
      const node = built.doc.child(built.shown[at]);
      const surprise = height - this.heights.of(node);
      if (Math.abs(surprise) >= 0.5) surprises.push({ index: built.shown[at], surprise, upward: rect.bottom <= edge });
      samples.push({ node, height });
    }
    const calibrated = this.heights.calibrate(samples);
    for (let at = 0; at < elements.length; at++) this.heights.set(built.doc.child(built.shown[at]), measuredHeights[at]);
    this.known = new Set(elements);
    if (calibrated) {
      // Every estimate just changed scale: the spacers are drawn again with it.
      this.rebuild = true;
      this.schedule();
      return;
    }
    if (surprises.length === 0) return;
    const shown = new Set(built.shown);
    let leftoverAbove = 0;
    for (const { index, surprise, upward } of surprises) {
      const step = upward ? -1 : 1;
      const nodes: ProseMirrorNode[] = [];
      for (let at = index + step; at >= 0 && at < built.starts.length && nodes.length < ABSORB_REACH; at += step) {
        if (!shown.has(at)) nodes.push(built.doc.child(at));
      }
      const result = absorbSurprise(
        nodes.map((node) => this.heights.of(node)),
        nodes.map((node) => this.heights.floor(node)),
        surprise,
      );
      nodes.forEach((node, at) => this.heights.set(node, result.heights[at]));
      if (upward) leftoverAbove += result.leftover;
    }
    this.resizeSpacers(built);
    if (Math.abs(leftoverAbove) >= 0.5) scroller.scrollTop += leftoverAbove;
  }

  private resizeSpacers(built: WindowBuild): void {
    built.runs.forEach((run, at) => {
      const height = runHeight(built.doc, run, this.heights);
      built.runHeights[at] = height;
      // A run's spacer is drawn just before its first block.
      let spacer = (this.view.nodeDOM(built.starts[run.first]) as Element | null)?.previousElementSibling ?? null;
      while (spacer && !spacer.classList.contains(BLOCK_SPACER_CLASS) && spacer.classList.contains('ProseMirror-widget')) spacer = spacer.previousElementSibling;
      if (spacer instanceof HTMLElement && spacer.classList.contains(BLOCK_SPACER_CLASS)) spacer.style.setProperty(SPACER_HEIGHT_PROPERTY, `${height}px`);
    });
  }
}
