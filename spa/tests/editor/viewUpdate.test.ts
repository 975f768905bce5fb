import fc from 'fast-check';
import { Fragment, Schema, type Node as ProseMirrorNode } from '@tiptap/pm/model';
import { EditorState, Plugin, PluginKey, TextSelection, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, EditorView } from '@tiptap/pm/view';
import { afterEach, describe, expect, it, vi } from 'vitest';

// The editor's view redraws only the top-level blocks an update changed (their nodes or their
// decorations), keeping the others' elements as they are. These tests hold it to what a view
// created afresh for the same state draws, through random edits and decoration changes.

const schema = new Schema({
  nodes: {
    doc: { content: 'block+', marks: 'flag' },
    paragraph: { group: 'block', content: 'inline*', toDOM: () => ['p', 0] },
    heading: { group: 'block', content: 'inline*', attrs: { level: { default: 1 } }, toDOM: (node) => [`h${node.attrs.level}`, 0] },
    quote: { group: 'block', content: 'block+', toDOM: () => ['blockquote', 0] },
    rule: { group: 'block', toDOM: () => ['hr'] },
    text: { group: 'inline' },
  },
  marks: {
    em: { toDOM: () => ['em', 0] },
    flag: { toDOM: () => ['section', { class: 'flag' }, 0] },
  },
});

/** What the decoration plugins draw, by top-level block index (indices past the end draw nothing). */
interface Drawing {
  node: number[];
  inline: number[];
  widget: number | null;
  spanning: number | null;
  /** Paragraphs whose node view keeps them out of the page. */
  detached: number[];
}

const drawingKey = new PluginKey<Drawing>('drawing');
const noDrawing: Drawing = { node: [], inline: [], widget: null, spanning: null, detached: [] };

function blockStarts(doc: ProseMirrorNode): number[] {
  const starts: number[] = [];
  doc.forEach((_block, pos) => starts.push(pos));
  return starts;
}

/** One set per state and drawing, so that an update that changes neither hands the view the same set. */
function memo(build: (state: EditorState) => DecorationSet) {
  const sets = new WeakMap<ProseMirrorNode, WeakMap<Drawing, DecorationSet>>();
  return (state: EditorState) => {
    const drawing = drawingKey.getState(state)!;
    let byDrawing = sets.get(state.doc);
    if (!byDrawing) sets.set(state.doc, (byDrawing = new WeakMap()));
    let set = byDrawing.get(drawing);
    if (!set) byDrawing.set(drawing, (set = build(state)));
    return set;
  };
}

/** Node decorations, a widget between blocks and an inline decoration across two blocks: the top level's own. */
const topLevelDecorations = memo((state) => {
  const { doc } = state;
  const drawing = drawingKey.getState(state)!;
  const starts = blockStarts(doc);
  const decorations: Decoration[] = [];
  for (const index of drawing.node) {
    if (index < doc.childCount) decorations.push(Decoration.node(starts[index], starts[index] + doc.child(index).nodeSize, { class: `n${index % 3}` }));
  }
  for (const index of drawing.detached) {
    if (index < doc.childCount) decorations.push(Decoration.node(starts[index], starts[index] + doc.child(index).nodeSize, {}, { detach: true }));
  }
  if (drawing.widget !== null && drawing.widget < doc.childCount) {
    decorations.push(Decoration.widget(starts[drawing.widget], () => Object.assign(document.createElement('aside'), { textContent: 'widget' })));
  }
  if (drawing.spanning !== null && drawing.spanning + 1 < doc.childCount) {
    const from = starts[drawing.spanning] + 1;
    const to = starts[drawing.spanning + 1] + doc.child(drawing.spanning + 1).nodeSize - 1;
    if (from < to) decorations.push(Decoration.inline(from, to, { class: 'across' }));
  }
  return DecorationSet.create(doc, decorations);
});

/** Inline decorations inside blocks: each block's share of the set. */
const insideDecorations = memo((state) => {
  const { doc } = state;
  const starts = blockStarts(doc);
  const decorations: Decoration[] = [];
  for (const index of drawingKey.getState(state)!.inline) {
    if (index >= doc.childCount) continue;
    doc.child(index).descendants((node, pos) => {
      if (node.isText && node.text!.length > 1) {
        const from = starts[index] + 1 + pos;
        decorations.push(Decoration.inline(from, from + 2, { class: 'inside' }));
      }
    });
  }
  return DecorationSet.create(doc, decorations);
});

const detachedIn = (decorations: readonly Decoration[]) => decorations.some((decoration) => decoration.spec.detach === true);

/** Paragraphs drawn by a node view, which keeps the marked ones out of the page (with no content) and redraws them on any change. */
function paragraphView(node: ProseMirrorNode, _view: EditorView, _getPos: unknown, decorations: readonly Decoration[]) {
  const dom = document.createElement('p');
  const detached = detachedIn(decorations);
  let current = node;
  return {
    dom,
    contentDOM: detached ? undefined : dom,
    detached,
    update: (next: ProseMirrorNode, nextDecorations: readonly Decoration[]) => {
      if (detached || detachedIn(nextDecorations) || next.type !== current.type) return false;
      current = next;
      return true;
    },
  };
}

const plugins = [
  new Plugin<Drawing>({
    key: drawingKey,
    state: { init: () => noDrawing, apply: (tr, value) => (tr.getMeta(drawingKey) as Drawing | undefined) ?? value },
    props: { decorations: topLevelDecorations, nodeViews: { paragraph: paragraphView } },
  }),
  new Plugin({ props: { decorations: insideDecorations } }),
];

function paragraph(text: string) {
  return schema.node('paragraph', null, text ? [schema.text(text)] : []);
}

/** A body of `count` blocks of every kind, with some emphasis. */
function body(count: number): ProseMirrorNode {
  const blocks: ProseMirrorNode[] = [];
  for (let i = 0; i < count; i++) {
    if (i % 7 === 3) blocks.push(schema.node('quote', null, [paragraph(`quoted ${i}`), paragraph(`more ${i}`)]));
    else if (i % 11 === 5) blocks.push(schema.node('rule'));
    else if (i % 5 === 1) blocks.push(schema.node('heading', { level: 2 }, [schema.text(`Heading ${i}`)]));
    else blocks.push(schema.node('paragraph', null, [schema.text(`Block ${i} `), schema.text('stressed', [schema.mark('em')]), schema.text(' text')]));
  }
  return schema.node('doc', null, blocks);
}

const views: EditorView[] = [];
afterEach(() => {
  while (views.length > 0) views.pop()!.destroy();
  vi.restoreAllMocks();
});

function mount(state: EditorState): EditorView {
  const view = new EditorView(document.createElement('div'), { state });
  views.push(view);
  return view;
}

/**
 * The markup of a view's elements, with class names in one order (where two decorations give an
 * element classes, an updated view may list them in another order than a new one) and without
 * the marking of a selected node (which a new view leaves out until it is focused).
 */
function markup(dom: HTMLElement): string {
  const copy = dom.cloneNode(true) as HTMLElement;
  for (const element of copy.querySelectorAll('.ProseMirror-selectednode')) {
    element.classList.remove('ProseMirror-selectednode');
    element.removeAttribute('draggable');
  }
  for (const element of copy.querySelectorAll('[class]')) {
    if (element.classList.length === 0) element.removeAttribute('class');
    else element.className = [...element.classList].sort().join(' ');
  }
  return copy.innerHTML;
}

/** The view's elements equal a new view's for the same state, and each top-level block's element shows that block. */
function expectDrawnAsNew(view: EditorView) {
  const fresh = new EditorView(document.createElement('div'), { state: view.state });
  try {
    expect(markup(view.dom)).toBe(markup(fresh.dom));
  } finally {
    fresh.destroy();
  }
  const detached = new Set(drawingKey.getState(view.state)!.detached);
  view.state.doc.forEach((block, pos, index) => {
    const element = view.nodeDOM(pos);
    const out = detached.has(index) && block.type === schema.nodes.paragraph;
    expect(element && view.dom.contains(element)).toBe(!out);
    if (!out) expect(element!.textContent).toBe(block.textContent);
  });
}

type Step = { kind: string; a: number; b: number };

/** A position inside a random text block of the body, from two numbers in [0, 1). */
function textPosition(doc: ProseMirrorNode, a: number, b: number): number {
  const blocks: Array<{ pos: number; node: ProseMirrorNode }> = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock) blocks.push({ pos, node });
    return !node.isTextblock;
  });
  const { pos, node } = blocks[Math.floor(a * blocks.length)];
  return pos + 1 + Math.floor(b * (node.content.size + 1));
}

function toggled(list: number[], index: number): number[] {
  return list.includes(index) ? list.filter((item) => item !== index) : [...list, index].sort((x, y) => x - y);
}

/** Text positions in `count` text blocks spread over the body from `a`, the last first (so each applies before the ones ahead of it move). */
function spreadPositions(doc: ProseMirrorNode, a: number, count: number): number[] {
  const positions = Array.from({ length: count }, (_, k) => textPosition(doc, (a + k / count) % 1, 0.5));
  return [...new Set(positions)].sort((x, y) => y - x);
}

/** The transaction of one random step, or null when it does not apply to this body. */
function transaction(state: EditorState, { kind, a, b }: Step): Transaction | null {
  const { doc, tr } = state;
  const count = doc.childCount;
  const index = Math.floor(a * count);
  const starts = blockStarts(doc);
  const drawing = drawingKey.getState(state)!;
  const draw = (change: Partial<Drawing>) => tr.setMeta(drawingKey, { ...drawing, ...change });
  switch (kind) {
    case 'type':
      return tr.insertText('x', textPosition(doc, a, b));
    case 'deleteBlock':
      return count > 1 ? tr.delete(starts[index], starts[index] + doc.child(index).nodeSize) : null;
    case 'insertBlock':
      return tr.insert(index < count ? starts[index] : doc.content.size, paragraph(b < 0.5 ? '' : 'new block'));
    case 'typeInMany':
      // One transaction changing blocks all over the body, as a replace-all does.
      for (const at of spreadPositions(doc, a, 2 + Math.floor(b * 12))) tr.insertText('x', at);
      return tr;
    case 'typeInManyAndDraw': {
      for (const at of spreadPositions(doc, a, 2 + Math.floor(b * 12))) tr.insertText('x', at);
      const other = Math.floor(b * count);
      return draw({ node: toggled(drawing.node, other), detached: toggled(drawing.detached, (other + 1) % count) });
    }
    case 'split':
      return tr.split(textPosition(doc, a, b));
    case 'deleteAcross': {
      const from = textPosition(doc, a, 0.5);
      const to = textPosition(doc, Math.min(0.999, a + b / 4), 0.5);
      return to > from ? tr.delete(from, to) : null;
    }
    case 'retype': {
      const block = doc.child(index);
      return block.isTextblock ? tr.setNodeMarkup(starts[index], block.type === schema.nodes.heading ? schema.nodes.paragraph : schema.nodes.heading) : null;
    }
    case 'recreate': {
      // An equal block, but another object.
      const block = doc.child(index);
      return tr.replaceWith(starts[index], starts[index] + block.nodeSize, block.type.create(block.attrs, Fragment.from(block.content), block.marks));
    }
    case 'flag':
      return tr.addNodeMark(starts[index], schema.mark('flag'));
    case 'nodeDecoration':
      return draw({ node: toggled(drawing.node, index) });
    case 'insideDecoration':
      return draw({ inline: toggled(drawing.inline, index) });
    case 'widget':
      return draw({ widget: drawing.widget === null ? index : null });
    case 'spanning':
      return draw({ spanning: drawing.spanning === null ? index : null });
    case 'detach':
      return draw({ detached: toggled(drawing.detached, index) });
    case 'decorationsAndType':
      return draw({ node: toggled(drawing.node, Math.floor(b * count)) }).insertText('y', textPosition(doc, a, b));
    case 'select':
      return tr.setSelection(TextSelection.create(doc, textPosition(doc, a, b)));
    default:
      throw new Error(kind);
  }
}

const stepKinds = ['type', 'typeInMany', 'typeInManyAndDraw', 'deleteBlock', 'insertBlock', 'split', 'deleteAcross', 'retype', 'recreate', 'flag', 'nodeDecoration', 'insideDecoration', 'widget', 'spanning', 'decorationsAndType', 'select', 'detach', 'detach'];

describe('updating the view of a long body', () => {
  it('draws what a new view draws, through random edits and decoration changes', () => {
    // Counts the blocks each update asks for their decorations: an update that redraws only
    // what changed asks few of them.
    const forChild = vi.spyOn(DecorationSet.prototype, 'forChild');
    let partialUpdates = 0;
    let updates = 0;
    fc.assert(
      fc.property(
        fc.integer({ min: 40, max: 90 }),
        fc.array(fc.record({ kind: fc.constantFrom(...stepKinds), a: fc.double({ min: 0, max: 0.999, noNaN: true }), b: fc.double({ min: 0, max: 0.999, noNaN: true }) }), { minLength: 1, maxLength: 25 }),
        (count, steps) => {
          const view = mount(EditorState.create({ doc: body(count), plugins }));
          for (const step of steps) {
            const tr = transaction(view.state, step);
            if (!tr) continue;
            forChild.mockClear();
            view.dispatch(tr);
            updates++;
            if (forChild.mock.calls.length < view.state.doc.childCount / 2) partialUpdates++;
            expectDrawnAsNew(view);
          }
          view.destroy();
          views.pop();
        },
      ),
      { numRuns: 40 },
    );
    // About half the updates take the partial path; a share, not a count, so the random steps don't decide it.
    expect(partialUpdates).toBeGreaterThan(updates / 4);
  });

  it('keeps the blocks out of the page when the page changes beside them', () => {
    const view = mount(EditorState.create({ doc: body(40), plugins }));
    view.dispatch(view.state.tr.setMeta(drawingKey, { ...noDrawing, detached: [12, 13] }));
    const kept = [view.state.doc.child(12), view.state.doc.child(13)];
    expect(kept.every((block) => block.type === schema.nodes.paragraph)).toBe(true);
    // Something the browser put between the page's neighbours of the two blocks, reported as a
    // browser reports it (this DOM's own records name no siblings).
    const next = view.nodeDOM(blockStarts(view.state.doc)[14])!;
    const put = Object.assign(document.createElement('p'), { textContent: 'put by the browser' });
    view.dom.insertBefore(put, next);
    const observer = (view as unknown as { domObserver: { observer: MutationObserver; queue: unknown[]; flush(): void } }).domObserver;
    observer.observer.takeRecords();
    observer.queue.push({ type: 'childList', target: view.dom, addedNodes: [put], removedNodes: [], previousSibling: put.previousSibling, nextSibling: next });
    observer.flush();
    const { doc } = view.state;
    expect(doc.textContent).toContain('put by the browser');
    const index = [...Array(doc.childCount).keys()].find((at) => doc.child(at) === kept[0])!;
    expect(doc.child(index + 1)).toBe(kept[1]);
    expect(doc.childCount).toBe(41);
  });

  it('redraws only the changed blocks when one transaction changes blocks all over the body', () => {
    const view = mount(EditorState.create({ doc: body(400), plugins }));
    const drawn = Array.from({ length: 400 }, (_, index) => index).filter((index) => index % 9 === 0);
    view.dispatch(view.state.tr.setMeta(drawingKey, { ...noDrawing, node: drawn, inline: drawn, detached: drawn.map((index) => index + 4) }));
    const before = view.state.doc;
    const elements = Array.from({ length: before.childCount }, (_, index) => view.nodeDOM(blockStarts(before)[index]));
    const tr = view.state.tr;
    for (const at of spreadPositions(before, 0.01, 60)) tr.insertText('x', at);
    const forChild = vi.spyOn(DecorationSet.prototype, 'forChild');
    view.dispatch(tr);
    const { doc } = view.state;
    const changed = new Set<ProseMirrorNode>();
    doc.forEach((block, _pos, index) => {
      if (block !== before.child(index)) changed.add(block);
    });
    expect(changed.size).toBeGreaterThan(40);
    // Asked for the decorations of the changed blocks alone, among the top-level ones.
    const topLevel = new Set(Array.from({ length: doc.childCount }, (_, index) => doc.child(index)));
    const asked = new Set(forChild.mock.calls.map(([, node]) => node).filter((node) => topLevel.has(node)));
    expect(asked).toEqual(changed);
    expectDrawnAsNew(view);
    // The unchanged blocks keep their elements.
    doc.forEach((block, pos, index) => {
      if (!changed.has(block)) expect(view.nodeDOM(pos)).toBe(elements[index]);
    });
  });

  it.each([
    ['at the start', 0],
    ['in the middle', 0.5],
    ['at the end', 0.999],
  ])('redraws only the typed block when typing %s', (_where, at) => {
    const view = mount(EditorState.create({ doc: body(400), plugins }));
    view.dispatch(view.state.tr.setMeta(drawingKey, { ...noDrawing, node: [0, 1, 2, 200, 201, 398, 399], inline: [0, 200, 399] }));
    const elements = Array.from(view.dom.children);
    const typed = textPosition(view.state.doc, at, 0.5);
    const typedIndex = view.state.doc.resolve(typed).index(0);
    const forChild = vi.spyOn(DecorationSet.prototype, 'forChild');
    view.dispatch(view.state.tr.insertText('x', typed));
    // Asked for the typed block's decorations (of each set holding some) and for its text's.
    const asked = forChild.mock.calls.map(([offset]) => offset);
    expect(asked.filter((offset) => offset === blockStarts(view.state.doc)[typedIndex]).length).toBeGreaterThan(0);
    expect(asked.length).toBeLessThan(10);
    expectDrawnAsNew(view);
    // Every block keeps its element, the typed one too.
    expect(Array.from(view.dom.children).every((element, index) => element === elements[index])).toBe(true);
  });
});
