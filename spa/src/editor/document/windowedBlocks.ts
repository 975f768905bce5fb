import { Extension, isMacOS, isNodeEmpty, type Editor } from '@tiptap/core';
import { DOMSerializer, type Node as ProseMirrorNode, type NodeType, type Schema } from '@tiptap/pm/model';
import { Plugin, PluginKey, Selection, TextSelection, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView, type NodeView, type NodeViewConstructor } from '@tiptap/pm/view';
import { pageSearchKey } from '../search/pageSearch';
import { topLevelDecorationSet } from '../views/blockDecorations';
import { blockAt, blockIndexAt, blockStarts, drawnBlocks, estimatedBlockHeight, rangePositions, startOfBlock, type BlockRange } from './blockWindow';
import { blockStartingAbove, blockTop, isRunMember, lastBlockStartingAbove, PlaceholderRuns } from './placeholderRuns';
import { EDITOR_SCROLL_CLASS } from './readingPlace';
import { readScrollAnchor, scrollTopOfAnchor } from './scrollAnchor';

/** The element standing in for a top-level block the editor does not draw. */
export const BLOCK_PLACEHOLDER_CLASS = 'vt-block-placeholder';

/** Bodies of at most this many top-level blocks are drawn whole. */
export const WINDOW_MIN_BLOCKS = 300;
/** How far (in document positions) an edit may grow the window before it counts as a new body. */
const WINDOW_GROWTH_SLACK = 2_000;
/** Blocks drawn before the viewport was measured, from the top of the window. */
const FIRST_WINDOW_BLOCKS = 80;
/** The most blocks the scroll window holds, whatever their heights. */
const WINDOW_BLOCK_LIMIT = 400;
/** Drawn beyond the viewport on each side, in viewport heights, and how close it may come before the window moves. */
const MARGIN_VIEWPORTS = 1;
const SLACK_VIEWPORTS = 0.4;
/** How long after a jump to a far block its scrolling may run, and the pause that ends scrolling. */
const JUMP_SETTLE_MS = 3000;
const SCROLL_IDLE_MS = 120;
/** Blocks measured before estimates are scaled to match them. */
const CALIBRATION_SAMPLES = 12;
const DEFAULT_WIDTH_PX = 700;
const DEFAULT_FONT_PX = 16;
const DEFAULT_LINE_PX = 28;
const AVERAGE_CHAR_EM = 0.5;

/** The marker of the node decoration that has a top-level block drawn. */
const DRAWN_SPEC = { vtDrawnBlock: true };
const isDrawn = (decorations: readonly Decoration[]) => decorations.some((decoration) => decoration.spec.vtDrawnBlock === true);

/** The blocks of the scroll window, as positions at their boundaries. */
interface WindowState {
  from: number;
  to: number;
}

const windowKey = new PluginKey<WindowState>('windowedBlocks');

/** Block heights: measured once drawn, estimated before (scaled by what was measured). */
class BlockHeights {
  private measured = new WeakMap<ProseMirrorNode, number>();
  private estimates = new WeakMap<ProseMirrorNode, number>();
  private charsPerLine = DEFAULT_WIDTH_PX / (DEFAULT_FONT_PX * AVERAGE_CHAR_EM);
  private linePx = DEFAULT_LINE_PX;
  private scale = 1;
  private samples = 0;
  private measuredSum = 0;
  private estimatedSum = 0;
  calibrated = false;
  width = 0;
  /**
   * Whether placeholders take their heights as they are made: not until the first drawn blocks
   * of a long body were measured (see WindowKeeper.sizeFirstPlaceholders).
   */
  ready = false;

  of(node: ProseMirrorNode): number {
    return this.measured.get(node) ?? this.estimate(node);
  }

  knows(node: ProseMirrorNode): boolean {
    return this.measured.has(node);
  }

  private estimate(node: ProseMirrorNode): number {
    let raw = this.estimates.get(node);
    if (raw === undefined) {
      raw = estimatedBlockHeight(node, this.charsPerLine, this.linePx);
      this.estimates.set(node, raw);
    }
    return Math.round(raw * this.scale);
  }

  /** Records a drawn block's height; answers true when the estimates just took their scale from the blocks measured. */
  record(node: ProseMirrorNode, height: number): boolean {
    if (!this.calibrated) {
      this.samples += 1;
      this.measuredSum += height;
      this.estimatedSum += this.estimate(node);
    }
    this.measured.set(node, height);
    if (this.calibrated || this.samples < CALIBRATION_SAMPLES) return false;
    if (this.estimatedSum > 0) this.scale = Math.min(4, Math.max(0.25, this.measuredSum / this.estimatedSum));
    this.calibrated = true;
    return true;
  }

  /**
   * Takes the width and text size the editor's element has now; answers true when the width
   * changed, which made every height unknown again. A hidden element keeps what was known.
   */
  follow(dom: HTMLElement): boolean {
    const width = dom.clientWidth;
    if (width <= 0 || width === this.width) return false;
    const style = getComputedStyle(dom);
    const fontPx = parseFloat(style.fontSize) || DEFAULT_FONT_PX;
    this.reset(width, fontPx, parseFloat(style.lineHeight) || fontPx * 1.75);
    return true;
  }

  /** A new width makes every height unknown again. */
  private reset(width: number, fontPx: number, linePx: number): void {
    this.measured = new WeakMap();
    this.estimates = new WeakMap();
    this.width = width;
    this.charsPerLine = Math.max(20, width / (fontPx * AVERAGE_CHAR_EM));
    this.linePx = linePx;
    this.scale = 1;
    this.calibrated = false;
    this.samples = 0;
    this.measuredSum = 0;
    this.estimatedSum = 0;
  }
}

let placeholderTemplate: HTMLElement | null = null;

/**
 * A new placeholder element, copied from one made once: a long body makes tens of thousands.
 * It is not editable, as the editor would otherwise mark each one.
 */
function placeholderElement(): HTMLElement {
  if (!placeholderTemplate) {
    placeholderTemplate = document.createElement('div');
    placeholderTemplate.className = BLOCK_PLACEHOLDER_CLASS;
    placeholderTemplate.setAttribute('aria-hidden', 'true');
    placeholderTemplate.setAttribute('contenteditable', 'false');
  }
  return placeholderTemplate.cloneNode(false) as HTMLElement;
}

/**
 * A top-level block the editor does not draw: an empty element as tall as the block, with no
 * content for the engine to lay out, walk or keep. The document itself is untouched; the
 * editor reads and writes the state, never this element.
 */
class BlockPlaceholder implements NodeView {
  readonly dom: HTMLElement;
  height = 0;
  /** Kept out of the page by the view; placed by its runs, if it starts one, as soon as the editor's update is through. */
  detached = true;

  constructor(
    private node: ProseMirrorNode,
    private readonly heights: BlockHeights,
    private readonly runs: Runs,
  ) {
    this.dom = placeholderElement();
    if (heights.ready) this.height = heights.of(node);
    runs.add(this);
  }

  /** Takes the block's height as now known; its run draws it. */
  resize(): void {
    const height = this.heights.of(this.node);
    if (height === this.height) return;
    this.height = height;
    this.runs.changed(this);
  }

  update(node: ProseMirrorNode, decorations: readonly Decoration[]): boolean {
    if (isDrawn(decorations)) return false;
    if (node !== this.node) {
      this.node = node;
      this.resize();
    }
    return true;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.runs.remove(this);
  }
}

type Runs = PlaceholderRuns<BlockPlaceholder>;

/** The elements of the view's top-level blocks in order, kept in the page or not. */
function* topLevelElements(view: EditorView): Iterable<Node> {
  const { docView } = view as unknown as { docView: { children: ReadonlyArray<{ dom: Node }> } };
  for (const child of docView.children) yield child.dom;
}

/** Changes the view's own elements without the view reading them back as an edit. */
function unobserved(view: EditorView, change: () => void): void {
  (view as unknown as { domObserver: { stopped(change: () => void): void } }).domObserver.stopped(change);
}

/** The node types a document may hold at its top level. */
function topLevelTypes(schema: Schema): NodeType[] {
  const types = new Set<NodeType>();
  const seen = new Set<unknown>();
  const queue = [schema.topNodeType.contentMatch];
  while (queue.length > 0) {
    const match = queue.pop()!;
    if (seen.has(match)) continue;
    seen.add(match);
    for (let edge = 0; edge < match.edgeCount; edge++) {
      const { type, next } = match.edge(edge);
      types.add(type);
      queue.push(next);
    }
  }
  return [...types];
}

/** A node drawn from its schema description, as the editor draws nodes without views of their own. */
function schemaView(node: ProseMirrorNode): NodeView {
  const spec = DOMSerializer.renderSpec(document, node.type.spec.toDOM!(node));
  return { dom: spec.dom, contentDOM: spec.contentDOM };
}

/**
 * Has a drawn view give way (its `update` answer false) once its block is no longer to be
 * drawn, so that the editor puts a placeholder there instead, and the reverse.
 */
function givingWay(view: NodeView, first: ProseMirrorNode): NodeView {
  const own = view.update?.bind(view);
  let current = first;
  view.update = (node, decorations, inner) => {
    if (!isDrawn(decorations)) return false;
    if (own) return own(node, decorations, inner);
    // What the editor does for views without an update of their own.
    if (!view.contentDOM && !node.isLeaf) return false;
    if (!node.sameMarkup(current)) return false;
    current = node;
    return true;
  };
  return view;
}

/** The node view that some other plugin gives `name`, when the editor's extensions give none. */
function pluginNodeView(view: EditorView, name: string): NodeViewConstructor | undefined {
  for (const plugin of view.state.plugins) {
    if (plugin.spec.key === windowKey) continue;
    const views = plugin.props.nodeViews as Record<string, NodeViewConstructor> | undefined;
    if (views?.[name]) return views[name];
  }
  return undefined;
}

/**
 * The node views of an editor that draws only some of its top-level blocks: a top-level block
 * without the drawing decoration is a placeholder; a drawn one gets its usual view. Nested
 * blocks are drawn as ever.
 */
function windowedNodeViews(schema: Schema, ownViews: () => Record<string, NodeViewConstructor>, heights: BlockHeights, runs: Runs): Record<string, NodeViewConstructor> {
  const views: Record<string, NodeViewConstructor> = {};
  for (const type of topLevelTypes(schema)) {
    const name = type.name;
    views[name] = (node, editorView, getPos, decorations, inner) => {
      const usual = () => ownViews()[name] ?? pluginNodeView(editorView, name);
      const pos = getPos();
      // Resolving a position walks the body's blocks one by one: a search over their starts is quicker.
      const starts = blockStarts(editorView.state.doc);
      const topLevel = pos !== undefined && starts[blockIndexAt(starts, pos)] === pos;
      if (!topLevel) return (usual()?.(node, editorView, getPos, decorations, inner) ?? null) as NodeView;
      if (!isDrawn(decorations)) return new BlockPlaceholder(node, heights, runs);
      const drawn = usual();
      return givingWay(drawn ? drawn(node, editorView, getPos, decorations, inner) : schemaView(node), node);
    };
  }
  return views;
}

/** An editor with the windowing's heights and node views, made before its view. */
type WindowedEditor = Editor & { windowed?: { heights: BlockHeights; runs: Runs; nodeViews: Record<string, NodeViewConstructor> } };

/** The current find match's position, which must be drawn to be scrolled to; -1 without one. */
function currentMatch(state: EditorState): number {
  const search = pageSearchKey.getState(state);
  return search && search.activeIndex >= 0 ? search.matches.from(search.activeIndex) : -1;
}

/** The first blocks from `from`: what is drawn before the viewport was measured. */
function leadingWindow(doc: ProseMirrorNode, from = 0): WindowState {
  if (doc.childCount === 0) return { from: 0, to: 0 };
  const first = blockAt(doc, from);
  const last = Math.min(first.index + FIRST_WINDOW_BLOCKS - 1, doc.childCount - 1);
  return { from: first.start, to: startOfBlock(doc, last, first) + doc.child(last).nodeSize };
}

/** What the editor draws for one state: the window's blocks and the pinned ones, with where each starts. */
interface Drawn {
  doc: ProseMirrorNode;
  window: WindowState;
  range: BlockRange;
  pinned: string;
  pinnedIndices: number[];
  indices: number[];
  starts: Map<number, number>;
  decorations: DecorationSet;
}

/**
 * The blocks to draw for a state. Everything is found by resolving a few positions and walking
 * the window's blocks: a keystroke pays nothing for the length of the body here.
 */
function drawnFor(state: EditorState, last: Drawn | null): Drawn {
  const { doc, selection } = state;
  const window = windowKey.getState(state)!;
  const count = doc.childCount;
  const pinnedPositions = [selection.anchor, selection.head];
  const match = currentMatch(state);
  if (match >= 0) pinnedPositions.push(match);
  const pinnedBlocks = count === 0 ? [] : pinnedPositions.map((pos) => blockAt(doc, pos));
  const key = pinnedBlocks.map(({ index }) => index).join(',');
  if (last && last.doc === doc && last.window.from === window.from && last.window.to === window.to && last.pinned === key) return last;
  const starts = new Map<number, number>();
  let range: BlockRange = { first: 0, last: count - 1 };
  if (count > 0) {
    const first = count <= WINDOW_MIN_BLOCKS ? { index: 0, start: 0 } : blockAt(doc, window.from);
    range = count <= WINDOW_MIN_BLOCKS ? range : { first: first.index, last: Math.max(first.index, blockAt(doc, Math.max(window.from, window.to - 1)).index) };
    for (let index = range.first, pos = first.start; index <= range.last; pos += doc.child(index).nodeSize, index++) starts.set(index, pos);
    for (const block of pinnedBlocks) {
      for (let near = block.index - 1; near <= block.index + 1; near++) {
        if (near >= 0 && near < count && !starts.has(near)) starts.set(near, startOfBlock(doc, near, block));
      }
    }
  }
  const pinnedIndices = pinnedBlocks.map(({ index }) => index);
  const indices = drawnBlocks(count, range, pinnedIndices);
  const decorations = indices.map((index) => {
    const start = starts.get(index)!;
    return Decoration.node(start, start + doc.child(index).nodeSize, {}, DRAWN_SPEC);
  });
  return { doc, window, range, pinned: key, pinnedIndices, indices, starts, decorations: topLevelDecorationSet(decorations) };
}

/** The last blocks drawn for each window: a state with the same window, document and pins draws the same. */
const drawnByWindow = new WeakMap<WindowState, Drawn>();

function drawnOf(state: EditorState): Drawn {
  const window = windowKey.getState(state)!;
  const drawn = drawnFor(state, drawnByWindow.get(window) ?? null);
  drawnByWindow.set(window, drawn);
  return drawn;
}

/**
 * The indices of the top-level blocks the editor draws for a state, or null when it draws them
 * all (a short body, or an editor that does not window its blocks). What is not drawn has no
 * element to show decorations on: work for it can wait until it is.
 */
export function drawnTopLevelBlocks(state: EditorState): readonly number[] | null {
  if (!windowKey.getState(state) || state.doc.childCount <= WINDOW_MIN_BLOCKS) return null;
  return drawnOf(state).indices;
}

/** Ctrl+Home/End (and Cmd+Up/Down on Apple systems) reach the document's ends, which the browser only knows when drawn. */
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

function scrollerOf(view: EditorView): HTMLElement | null {
  return view.dom.closest<HTMLElement>(`.${EDITOR_SCROLL_CLASS}`);
}

/** The top-level block an element of the editor draws; null when the view no longer holds it. */
function blockOfElement(view: EditorView, element: Element): ReturnType<typeof blockAt> | null {
  try {
    return blockAt(view.state.doc, view.posAtDOM(element, 0));
  } catch {
    return null;
  }
}

/** The start of the block at a height on screen when that block is not drawn; null otherwise. */
function placeholderStartAt(view: EditorView, y: number): number | null {
  const element = blockStartingAbove(view.dom.children, y);
  if (!element || !isRunMember(element)) return null;
  return blockOfElement(view, element)?.start ?? null;
}

/**
 * Scrolls a page and puts the caret where it was on screen, as browsers do: theirs would stop
 * at the edge of what is drawn.
 */
function movePage(view: EditorView, direction: number, extend: boolean): boolean {
  const scroller = scrollerOf(view);
  if (!scroller) return false;
  const { selection } = view.state;
  const caret = view.coordsAtPos(selection.head);
  const before = scroller.scrollTop;
  const line = Math.max(1, caret.bottom - caret.top);
  const page = Math.max(scroller.clientHeight - 2 * line, 2 * line);
  scroller.scrollTop = before + direction * page;
  const moved = scroller.scrollTop - before;
  const area = scroller.getBoundingClientRect();
  // Where the scroll could not go all the way (the document's ends), the caret goes on by the rest.
  const top = Math.min(Math.max(caret.top + direction * page - moved + 1, area.top + 1), area.bottom - 1);
  const head = placeholderStartAt(view, top) ?? view.posAtCoords({ left: caret.left, top })?.pos ?? (direction > 0 ? view.state.doc.content.size : 0);
  const $head = view.state.doc.resolve(head);
  const next = extend ? TextSelection.between(selection.$anchor, $head) : Selection.near($head, direction);
  view.dispatch(view.state.tr.setSelection(next));
  return true;
}

/**
 * Whether a body is empty as the framework's `isEmpty` answers it (every block empty), stopping
 * at the first block that is not: the framework's own answer visits every block, and the
 * placeholder asks it on every keystroke.
 */
export function bodyIsEmpty(doc: ProseMirrorNode): boolean {
  for (let index = 0; index < doc.childCount; index++) if (!isNodeEmpty(doc.child(index))) return false;
  return true;
}

/**
 * Draws only the top-level blocks of a long body that lie in and near the viewport, those
 * holding the selection's ends (with their neighbours) and the current find match. Every
 * other top-level block is an empty placeholder as tall as the block: measured once it was
 * drawn, estimated before. The browser then lays out, styles, keeps and walks a few screens of
 * text instead of the whole body, while the document, the selection, copying, search, undo
 * and saving all work on the editor's state as before.
 *
 * Scrolling moves the window (a transaction that changes nothing else), keeping the block at
 * the top of the view where it was on screen.
 */
export const WindowedBlocks = Extension.create({
  name: 'windowedBlocks',

  onBeforeCreate() {
    const editor = this.editor as WindowedEditor;
    const heights = new BlockHeights();
    const runs: Runs = new PlaceholderRuns();
    let own: Record<string, NodeViewConstructor> | null = null;
    const ownViews = () => (own ??= editor.extensionManager.nodeViews);
    editor.windowed = { heights, runs, nodeViews: windowedNodeViews(editor.schema, ownViews, heights, runs) };
    Object.defineProperty(editor, 'isEmpty', { configurable: true, get: () => bodyIsEmpty(editor.state.doc) });
    // The extensions' views are given to the editor when it is mounted and again by its React
    // component; each time the windowed ones, which draw them for drawn blocks, go in their place.
    const createNodeViews = () => {
      const { view } = editor;
      if (view.isDestroyed) return;
      view.setProps({ markViews: editor.extensionManager.markViews, nodeViews: { ...ownViews(), ...editor.windowed!.nodeViews } });
    };
    editor.on('mount', createNodeViews);
    editor.createNodeViews = createNodeViews;
  },

  addProseMirrorPlugins() {
    const editor = this.editor as WindowedEditor;
    return [
      new Plugin<WindowState>({
        key: windowKey,
        state: {
          init: (_config, state) => leadingWindow(state.doc),
          apply(tr, value, _old, state) {
            const requested = tr.getMeta(windowKey) as WindowState | undefined;
            if (requested) return requested;
            if (!tr.docChanged) return value;
            const from = tr.mapping.map(value.from, -1);
            const to = Math.max(from, tr.mapping.map(value.to, 1));
            // A body replaced or pasted in as a whole would map the window over all of it.
            if (to - from > 2 * (value.to - value.from) + WINDOW_GROWTH_SLACK) return leadingWindow(state.doc, from);
            return { from, to };
          },
        },
        props: {
          // Also the editor's views when its own are taken away (its React component does so
          // when it unmounts): drawing every block of a long body again there took seconds.
          nodeViews: editor.windowed?.nodeViews ?? {},
          decorations: (state) => drawnOf(state).decorations,
          handleKeyDown(view, event) {
            if (view.state.doc.childCount <= WINDOW_MIN_BLOCKS) return false;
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
        view: (view) => new WindowKeeper(view, editor.windowed?.heights ?? new BlockHeights(), editor.windowed?.runs ?? new PlaceholderRuns<BlockPlaceholder>(), () => drawnOf(view.state)),
      }),
    ];
  },
});

/** Follows the scrolling area: moves the window with the viewport and measures the blocks drawn. */
class WindowKeeper {
  private scroller: HTMLElement | null = null;
  private frame: number | null = null;
  private resizeObserver: ResizeObserver | null = null;
  private attachTries = 0;
  private scrolledAt = -Infinity;
  private jumpedAt = -Infinity;
  private lastPinned = '';
  private lastDoc: ProseMirrorNode | null = null;
  private readonly onScroll = () => {
    this.scrolledAt = performance.now();
    this.schedule();
  };

  constructor(
    private readonly view: EditorView,
    private readonly heights: BlockHeights,
    private readonly runs: Runs,
    private readonly drawn: () => Drawn,
  ) {
    runs.attach(view.dom, () => topLevelElements(view), (change) => unobserved(view, change));
    this.sizeFirstPlaceholders();
    runs.settle();
    this.schedule();
  }

  update(): void {
    this.sizeFirstPlaceholders();
    this.runs.settle();
    this.noteJump();
    this.schedule();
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

  /** The scrolling area, found once the editor is in the page. */
  private attach(): boolean {
    if (this.scroller) return true;
    if (!this.view.dom.isConnected) {
      // The editor's element is placed into the page by its component, a frame or so later.
      if (++this.attachTries < 600) this.schedule();
      return false;
    }
    const scroller = scrollerOf(this.view);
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
    const { view } = this;
    if (view.isDestroyed || !this.attach()) return;
    const scroller = this.scroller!;
    if (view.state.doc.childCount <= WINDOW_MIN_BLOCKS) return;
    // A hidden pane is not laid out: nothing to measure or follow.
    if (scroller.clientHeight <= 0 || view.dom.clientWidth <= 0) return;
    this.followWidth();
    this.measure();
    const wanted = this.wantedWindow(scroller);
    if (!wanted) return;
    const { doc } = view.state;
    const next = rangePositions(doc, wanted);
    const window = windowKey.getState(view.state)!;
    if (window.from === next.from && window.to === next.to) return;
    // A jump to a far block (a find match, a selection put far away) may still be scrolling there,
    // smoothly: the layout above its target holds until the scrolling stops.
    const now = performance.now();
    if (now - this.jumpedAt < JUMP_SETTLE_MS && now - this.scrolledAt < SCROLL_IDLE_MS) {
      setTimeout(() => this.schedule(), SCROLL_IDLE_MS);
      return;
    }
    const kept = this.drawnAnchor(scroller);
    const anchor = kept ? null : readScrollAnchor(view, scroller);
    view.dispatch(view.state.tr.setMeta(windowKey, next).setMeta('addToHistory', false));
    this.measure();
    let top: number | null = null;
    if (kept?.element.isConnected) top = scroller.scrollTop + kept.element.getBoundingClientRect().top - kept.top;
    else if (anchor) top = scrollTopOfAnchor(view, scroller, anchor);
    if (top !== null && Math.abs(top - scroller.scrollTop) >= 1) scroller.scrollTop = top;
  }

  /**
   * Notes a jump: in the same document, a block newly pinned outside the window and out of view
   * (the find match or the selection moved far), which is about to be scrolled to.
   */
  private noteJump(): void {
    const { pinned, pinnedIndices, range, starts, doc } = this.drawn();
    const sameDoc = doc === this.lastDoc;
    this.lastDoc = doc;
    if (pinned === this.lastPinned) return;
    this.lastPinned = pinned;
    const scroller = this.scroller;
    if (!sameDoc || !scroller) return;
    const area = scroller.getBoundingClientRect();
    const far = pinnedIndices.some((index) => {
      if (index >= range.first && index <= range.last) return false;
      const start = starts.get(index);
      const element = start === undefined ? null : this.view.nodeDOM(start);
      if (!(element instanceof Element)) return false;
      const rect = element.getBoundingClientRect();
      return rect.bottom <= area.top || rect.top >= area.bottom;
    });
    if (far) this.jumpedAt = performance.now();
  }

  /** The first drawn block in view and where it is on screen: what stays put when the window moves. */
  private drawnAnchor(scroller: HTMLElement): { element: Element; top: number } | null {
    const area = scroller.getBoundingClientRect();
    const edge = area.top + scroller.clientTop;
    const bottom = edge + scroller.clientHeight;
    const blocks = this.view.dom.children;
    for (let at = Math.max(0, lastBlockStartingAbove(blocks, edge)); at < blocks.length; at++) {
      const element = blocks[at];
      if (isRunMember(element)) {
        if (blockTop(element) >= bottom) break;
        continue;
      }
      const rect = element.getBoundingClientRect();
      if (rect.top >= bottom) break;
      if (rect.bottom > edge && !element.classList.contains('ProseMirror-widget')) return { element, top: rect.top };
    }
    return null;
  }

  /**
   * Gives the placeholders of the first long body their heights, once: estimated at the width
   * the body is shown at and scaled by the drawn blocks, measured first in one layout of those
   * blocks alone (the placeholders are out of the page until their runs are placed). Every
   * estimate is then made once, at its scale, instead of being made and, a frame later, made
   * again for tens of thousands of placeholders with another layout. Where nothing can be
   * measured (an editor out of the page), they take estimates at the width assumed so far.
   */
  private sizeFirstPlaceholders(): void {
    const { heights, runs, view } = this;
    if (heights.ready || runs.count === 0) return;
    if (view.dom.isConnected) {
      heights.follow(view.dom);
      if (heights.width > 0) this.record();
    }
    heights.ready = true;
    for (const placeholder of runs.all()) placeholder.resize();
  }

  /** A new width changes every block's height: all placeholders take new estimates. */
  private followWidth(): void {
    if (!this.heights.follow(this.view.dom)) return;
    if (this.measure()) return;
    this.resizePlaceholders();
  }

  private resizePlaceholders(): void {
    const scroller = this.scroller;
    const anchor = scroller && readScrollAnchor(this.view, scroller);
    for (const placeholder of Array.from(this.runs.all())) placeholder.resize();
    this.runs.settle();
    const top = scroller && anchor && scrollTopOfAnchor(this.view, scroller, anchor);
    if (scroller && top !== null && top !== undefined && Math.abs(top - scroller.scrollTop) >= 1) scroller.scrollTop = top;
  }

  /** Measures the drawn blocks (see record); when the estimates took a new scale, resizes the placeholders and answers true. */
  private measure(): boolean {
    const calibrated = this.record();
    if (calibrated) this.resizePlaceholders();
    return calibrated;
  }

  /**
   * Records the height of each drawn block not measured yet: from its top to the next block's
   * top (a block with none in the page yet but the document's last waits). Answers whether the
   * estimates took a new scale.
   */
  private record(): boolean {
    const { view } = this;
    const { doc, indices, starts } = this.drawn();
    if (view.state.doc !== doc) return false;
    let calibrated = false;
    for (const index of indices) {
      const node = doc.child(index);
      if (this.heights.knows(node)) continue;
      const element = view.nodeDOM(starts.get(index)!);
      if (!(element instanceof HTMLElement) || isRunMember(element)) continue;
      const rect = element.getBoundingClientRect();
      let next = element.nextElementSibling;
      while (next && next.getClientRects().length === 0) next = next.nextElementSibling;
      if (!next && index < doc.childCount - 1) continue;
      const height = next ? next.getBoundingClientRect().top - rect.top : rect.height;
      if (height > 0 && this.heights.record(node, height)) calibrated = true;
    }
    return calibrated;
  }

  /** The blocks to draw for the viewport now, or null while the drawn ones still cover it. */
  private wantedWindow(scroller: HTMLElement): BlockRange | null {
    const { view } = this;
    const area = scroller.getBoundingClientRect();
    const top = area.top + scroller.clientTop;
    const bottom = top + scroller.clientHeight;
    const span = bottom - top;
    const blocks = view.dom.children;
    const { doc, range: window, starts } = this.drawn();
    if (doc !== view.state.doc) return null;
    const elementAt = (index: number) => {
      const start = starts.get(index);
      return start === undefined ? null : view.nodeDOM(start);
    };
    const firstElement = elementAt(window.first);
    const lastElement = elementAt(window.last);
    if (firstElement instanceof Element && lastElement instanceof Element) {
      const slack = span * SLACK_VIEWPORTS;
      const coveredAbove = window.first === 0 || firstElement.getBoundingClientRect().top <= top - slack;
      const coveredBelow = window.last === doc.childCount - 1 || lastElement.getBoundingClientRect().bottom >= bottom + slack;
      if (coveredAbove && coveredBelow) return null;
    }
    const margin = span * MARGIN_VIEWPORTS;
    const first = this.blockAt(blocks, top - margin);
    const last = this.blockAt(blocks, bottom + margin);
    if (first === null || last === null) return null;
    if (last - first + 1 > WINDOW_BLOCK_LIMIT) {
      const inView = this.blockAt(blocks, top) ?? first;
      const start = Math.max(first, inView - (WINDOW_BLOCK_LIMIT >> 2));
      return { first: start, last: Math.min(last, start + WINDOW_BLOCK_LIMIT - 1) };
    }
    return { first, last };
  }

  /** The index of the top-level block at a height on screen (the first or last one beyond the ends). */
  private blockAt(blocks: HTMLCollection, y: number): number | null {
    const element = blockStartingAbove(blocks, y) ?? blocks[0];
    return element ? (blockOfElement(this.view, element)?.index ?? null) : null;
  }
}
