import { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BLOCK_PLACEHOLDER_CLASS, WINDOW_MIN_BLOCKS, WindowedBlocks } from '../../src/editor/document/windowedBlocks';
import { createEditorExtensions } from '../../src/editor/extensions';
import { getMarkdown, setMarkdown } from '../../src/editor/markdown/bridge';
import {
  activatePageSearchMatch,
  clearPageSearch,
  getPageSearchState,
  keepPageSearchPrepared,
  pageSearchKey,
  replacePageSearchMatches,
  setPageSearchQuery,
} from '../../src/editor/search/pageSearch';
import { locateInTextBlocks } from '../../src/editor/search/batchReplaceStep';
import { blocksNearScreen } from '../../src/editor/search/nearScreenBlocks';
import { textBlocksOf, type PageSearchMessage } from '../../src/editor/search/pageSearchState';
import { select, surfaceEditor, surfaceServices, typeText } from './surfaceHarness';

let editor: Editor;
afterEach(() => editor?.destroy());

function highlighted(): { index: number; current: boolean; text: string }[] {
  return Array.from(editor.view.dom.querySelectorAll<HTMLElement>('[data-page-search-index]')).map((element) => ({
    index: Number(element.dataset.pageSearchIndex),
    current: element.classList.contains('vt-page-search-current'),
    text: element.textContent ?? '',
  }));
}

const undo = () => editor.commands.undo();

/** Searches the editor for `query` with the text it carried over, checks that equals a search of a fresh copy, and answers the ranges. */
function expectFoundAsFresh(query: string) {
  setPageSearchQuery(editor, query);
  const found = pageSearchKey.getState(editor.state)!.ranges;
  expect(textBlocksOf(editor.state.doc, found)).toEqual(locateInTextBlocks(editor.state.doc, found));
  const fresh = surfaceEditor('');
  fresh.commands.setContent(editor.getJSON());
  setPageSearchQuery(fresh, query);
  expect(found).toEqual(pageSearchKey.getState(fresh.state)!.ranges);
  fresh.destroy();
  return found;
}

/** An insertion of `text` at the end of the first text block inside the top-level block `index`. */
function endOf(doc: ProseMirrorNode, index: number, text: string): { from: number; to: number; text: string } {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
  const block = doc.child(index);
  if (block.isTextblock) return { from: pos + block.nodeSize - 1, to: pos + block.nodeSize - 1, text };
  let end = -1;
  block.descendants((node, at) => {
    if (end < 0 && node.isTextblock) end = pos + 1 + at + node.nodeSize - 1;
    return end < 0;
  });
  return { from: end, to: end, text };
}

describe('finding in the document', () => {
  it('searches text blocks in lists, quotes, tables and code, not across inline leaves', () => {
    editor = surfaceEditor('cat\n\n- a cat\n\n> cat\n\n| cat | x |\n|---|---|\n| y | cat |\n\n```js\ncat()\n```\n\n$c$at and c$x$at');
    expect(setPageSearchQuery(editor, 'cat')).toEqual({ total: 6, activeIndex: -1 });
    expect(highlighted().map((item) => item.text)).toEqual(['cat', 'cat', 'cat', 'cat', 'cat', 'cat']);
  });

  it('activates the match equal to the initial range', () => {
    editor = surfaceEditor('one two one');
    expect(setPageSearchQuery(editor, 'one', { from: 9, to: 12 })).toEqual({ total: 2, activeIndex: 1 });
    expect(highlighted()).toEqual([
      { index: 0, current: false, text: 'one' },
      { index: 1, current: true, text: 'one' },
    ]);
    expect(activatePageSearchMatch(editor, 5)).toEqual({ total: 2, activeIndex: -1 });
    clearPageSearch(editor);
    expect(getPageSearchState(editor)).toEqual({ total: 0, activeIndex: -1 });
    expect(highlighted()).toEqual([]);
  });

  it.each([
    ['an initial range that matches wins', { from: 9, to: 12 }, 'one', 1],
    ['an initial range that matches nothing gives the first', { from: 2, to: 5 }, 'one', 0],
    ['no initial range gives the first', null, 'one', 0],
    ['no match leaves none active', null, 'three', -1],
  ])('asked for the first match when no initial one is found: %s', (_name, initial, query, activeIndex) => {
    editor = surfaceEditor('one two one');
    expect(setPageSearchQuery(editor, query, initial, true).activeIndex).toBe(activeIndex);
    expect(highlighted().filter((item) => item.current).map((item) => item.index)).toEqual(activeIndex >= 0 ? [activeIndex] : []);
  });

  it('highlights only the 2000-match window around the active match', { timeout: 30_000 }, () => {
    editor = surfaceEditor(Array.from({ length: 50 }, () => 'x '.repeat(100).trim()).join('\n\n'));
    expect(setPageSearchQuery(editor, 'x').total).toBe(5000);
    activatePageSearchMatch(editor, 4500);
    const indices = highlighted().map((item) => item.index);
    expect(indices[0]).toBe(4000);
    expect(indices.at(-1)).toBe(4999);
    expect(indices).toHaveLength(1000);
    expect(highlighted().filter((item) => item.current).map((item) => item.index)).toEqual([4500]);
  });

  it('draws the window only in the blocks near the screen, the active match anywhere, and moves them with edits', () => {
    editor = surfaceEditor(Array.from({ length: 6 }, (_, i) => `cat ${i} cat`).join('\n\n'));
    setPageSearchQuery(editor, 'cat');
    activatePageSearchMatch(editor, 11);
    const blockStart = (index: number) => {
      let start = 0;
      editor.state.doc.forEach((_block, pos, at) => {
        if (at === index) start = pos;
      });
      return start;
    };
    // The second and third paragraphs are near the screen.
    const nearScreen = { from: blockStart(1), to: blockStart(3) };
    editor.view.dispatch(editor.state.tr.setMeta(pageSearchKey, { type: 'nearScreen', nearScreen } satisfies PageSearchMessage));
    expect(highlighted().map((item) => `${item.index}${item.current ? '*' : ''}`)).toEqual(['2', '3', '4', '5', '11*']);
    // Text typed above them moves the drawn blocks along; the counts stay whole.
    select(editor, 1);
    typeText(editor, 'a cat ');
    expect(getPageSearchState(editor)).toEqual({ total: 13, activeIndex: 12 });
    expect(highlighted().map((item) => item.index)).toEqual([3, 4, 5, 6, 12]);
    // Not knowing what is seen draws the whole window again.
    editor.view.dispatch(editor.state.tr.setMeta(pageSearchKey, { type: 'nearScreen', nearScreen: null } satisfies PageSearchMessage));
    expect(highlighted()).toHaveLength(13);
  });

  it('skips highlights that overlap the active match or the previous highlight', () => {
    editor = surfaceEditor('aaaa');
    setPageSearchQuery(editor, 'aa');
    expect(highlighted().map((item) => item.index)).toEqual([0, 2]);
    activatePageSearchMatch(editor, 1);
    expect(highlighted().map((item) => item.index)).toEqual([1]);
  });

  it('finds, while the query is typed on, what a fresh search finds, also in text edited between keys', () => {
    editor = surfaceEditor('Paragraph one\n\n- a list item with para\n\n> no such thing\n\n| pa | x |\n|---|---|\n| y | PAR |\n\ndone');
    const fresh = (query: string) => {
      clearPageSearch(editor);
      return setPageSearchQuery(editor, query).total;
    };
    const sequence = ['p', 'pa', 'par', 'para'];
    const expected = sequence.map(fresh);
    expect(expected).toEqual([5, 4, 3, 2]);
    clearPageSearch(editor);
    expect(sequence.map((query) => setPageSearchQuery(editor, query).total)).toEqual(expected);
    // A block without the shorter query gains the longer one between two keys.
    setPageSearchQuery(editor, 'p');
    select(editor, editor.state.doc.content.size - 1);
    typeText(editor, ' para');
    expect(setPageSearchQuery(editor, 'pa').total).toBe(fresh('pa'));
    expect(setPageSearchQuery(editor, 'para').total).toBe(3);
  });

  it('finds in text edited after the search text was prepared, and stops preparing when told', async () => {
    editor = surfaceEditor('one cat\n\ntwo');
    const idle = () => new Promise((resolve) => setTimeout(resolve, 0));
    const stop = keepPageSearchPrepared(editor);
    await idle();
    select(editor, editor.state.doc.content.size - 1);
    typeText(editor, ' cat');
    expect(setPageSearchQuery(editor, 'cat').total).toBe(2);
    clearPageSearch(editor);
    await idle();
    editor.view.dispatch(editor.state.tr.insertText('cat ', 1));
    expect(setPageSearchQuery(editor, 'cat').total).toBe(3);
    stop();
    clearPageSearch(editor);
    editor.view.dispatch(editor.state.tr.delete(1, 5));
    await idle();
    expect(setPageSearchQuery(editor, 'cat').total).toBe(2);
  });

  it.each([
    ['typing in a paragraph', (doc: ProseMirrorNode) => endOf(doc, 0, 'cat')],
    ['typing in a nested list item', (doc: ProseMirrorNode) => endOf(doc, 1, ' cat')],
    ['typing in a table cell', (doc: ProseMirrorNode) => endOf(doc, 3, 'cat')],
    ['deleting a whole paragraph\'s text', (doc: ProseMirrorNode) => ({ from: 1, to: doc.child(0).nodeSize - 1, text: '' })],
    ['splitting a paragraph', () => ({ from: 3, to: 3, split: true })],
  ] as const)('carries the prepared search text through %s, finding what a fresh search finds', async (_name, change) => {
    editor = surfaceEditor('one cat\n\n- a cat\n  - cat b\n\n> cat\n\n| cat | x |\n|---|---|\n| y | cat |\n\n```js\ncat()\n```\n\nlast cat');
    const stop = keepPageSearchPrepared(editor);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const edit = change(editor.state.doc);
    const tr = editor.state.tr;
    if ('split' in edit) tr.split(edit.from);
    else tr.insertText(edit.text, edit.from, edit.to);
    editor.view.dispatch(tr);
    stop();
    // Carried at once: the document's text blocks are known before any idle time.
    expect(textBlocksOf(editor.state.doc, [])).toEqual([]);
    expectFoundAsFresh('cat');
  });

  it.each([
    ['a few blocks far apart', 3],
    ['more blocks than are carried over', 80],
  ])('carries the prepared search text through many keys typed in %s before the next query', async (_name, edited) => {
    editor = surfaceEditor(Array.from({ length: 120 }, (_, index) => (index % 3 === 0 ? `- item ${index} ca` : `block ${index} ca`)).join('\n\n'));
    const stop = keepPageSearchPrepared(editor);
    await new Promise((resolve) => setTimeout(resolve, 0));
    setPageSearchQuery(editor, 'cat');
    clearPageSearch(editor);
    const step = Math.floor(editor.state.doc.childCount / edited);
    for (let key = 0; key < 2 * edited; key++) {
      const index = (key % edited) * step;
      editor.view.dispatch(editor.state.tr.insertText(key < edited ? 't' : ' cat', endOf(editor.state.doc, index, '').from));
    }
    stop();
    expect(expectFoundAsFresh('cat')).toHaveLength(2 * edited);
  });

  it.each([
    ['typing inside a block', (e: Editor) => e.view.dispatch(e.state.tr.insertText('cat', 3))],
    ['joining two blocks into a new match', (e: Editor) => e.view.dispatch(e.state.tr.delete(8, 10))],
    ['splitting a block', (e: Editor) => e.view.dispatch(e.state.tr.split(20))],
    ['deleting whole blocks', (e: Editor) => e.view.dispatch(e.state.tr.delete(0, 20))],
    ['deleting the last block', (e: Editor) => e.view.dispatch(e.state.tr.delete(e.state.doc.content.size - e.state.doc.lastChild!.nodeSize, e.state.doc.content.size))],
    ['putting a block in between two', (e: Editor) => e.view.dispatch(e.state.tr.insert(e.state.doc.firstChild!.nodeSize, e.state.schema.nodes.paragraph.create(null, e.state.schema.text('a cat'))))],
    ['editing a table cell and a list item', (e: Editor) => {
      const cells: number[] = [];
      e.state.doc.descendants((node, pos) => {
        if (node.isTextblock && (e.state.doc.resolve(pos).parent.type.name !== 'doc')) cells.push(pos + 1);
      });
      e.view.dispatch(e.state.tr.insertText('cat', cells[0]).insertText('xca', cells.at(-1)! + 3));
    }],
    ['replacing the whole document', (e: Editor) => e.commands.setContent('<p>cat</p>')],
  ])('finds after %s what a fresh search finds', (_name, edit) => {
    editor = surfaceEditor('one ca\n\nt two cat\n\nthree cat cat\n\n- a cat\n- b\n\n| cat | x |\n|---|---|\n| y | cat |\n\nlast cat');
    setPageSearchQuery(editor, 'cat');
    edit(editor);
    const kept = pageSearchKey.getState(editor.state)!.ranges;
    clearPageSearch(editor);
    setPageSearchQuery(editor, 'cat');
    expect(kept).toEqual(pageSearchKey.getState(editor.state)!.ranges);
  });

  it('keeps the active match through edits before it', () => {
    editor = surfaceEditor('cat dog cat\n\nmore cat');
    setPageSearchQuery(editor, 'cat');
    activatePageSearchMatch(editor, 1);
    select(editor, 5);
    typeText(editor, 'xy');
    // Highlights moved with the text, indices unchanged.
    expect(highlighted()).toEqual([
      { index: 0, current: false, text: 'cat' },
      { index: 1, current: true, text: 'cat' },
      { index: 2, current: false, text: 'cat' },
    ]);
    select(editor, 1);
    typeText(editor, 'cat ');
    expect(getPageSearchState(editor)).toEqual({ total: 4, activeIndex: 2 });
    expect(highlighted().map((item) => `${item.index}${item.current ? '*' : ''}`)).toEqual(['0', '1', '2*', '3']);
    // Deleting the active match moves to the next one after it.
    editor.commands.deleteRange({ from: 15, to: 18 });
    expect(getPageSearchState(editor)).toEqual({ total: 3, activeIndex: 2 });
  });
  it.each([
    ['leaves none active unless asked', false, -1],
    ['makes the first active when asked with the query', true, 0],
  ])('an edit that brings matches where none was active %s', (_name, firstWhenNone, activeIndex) => {
    editor = surfaceEditor('dog');
    expect(setPageSearchQuery(editor, 'cat', null, firstWhenNone)).toEqual({ total: 0, activeIndex: -1 });
    select(editor, 4);
    typeText(editor, ' cat');
    expect(getPageSearchState(editor)).toEqual({ total: 1, activeIndex });
    expect(highlighted()).toEqual([{ index: 0, current: activeIndex === 0, text: 'cat' }]);
  });
});

describe('replacing', () => {
  it.each([
    ['aaaa', 'aa', 'b', 'bb', 2],
    ['Word word', 'word', 'word', 'word word', 2],
    ['one two one', 'one', '', 'two', 2],
  ])('replace-all in %j of %j with %j', (body, query, replacement, result, replaced) => {
    editor = surfaceEditor(body);
    setPageSearchQuery(editor, query);
    expect(replacePageSearchMatches(editor, replacement, true).replaced).toBe(replaced);
    expect(getMarkdown(editor).trim()).toBe(result);
  });

  it('replaces the active match and moves to the next one', () => {
    editor = surfaceEditor('cat cat cat');
    setPageSearchQuery(editor, 'cat');
    activatePageSearchMatch(editor, 1);
    expect(replacePageSearchMatches(editor, 'dog', false)).toEqual({ total: 2, activeIndex: 1, replaced: 1 });
    expect(getMarkdown(editor)).toBe('cat dog cat');
  });

  it('gives a match across bold and plain text only the common marks', () => {
    editor = surfaceEditor('***ab**c* d');
    setPageSearchQuery(editor, 'bc');
    replacePageSearchMatches(editor, 'XY', true);
    expect(getMarkdown(editor)).toBe('***a**XY* d');
  });

  it('is undone in one step, and typing after it separately', () => {
    editor = surfaceEditor(Array.from({ length: 30 }, (_, i) => `line ${i} has cat and cat`).join('\n\n'));
    const before = getMarkdown(editor);
    setPageSearchQuery(editor, 'cat');
    expect(replacePageSearchMatches(editor, 'https://x.test ', true).replaced).toBe(60);
    const replaced = getMarkdown(editor);
    // The replacement text is not turned into links.
    expect(editor.getHTML()).not.toContain('<a ');
    select(editor, 1);
    typeText(editor, 'Z');
    undo();
    expect(getMarkdown(editor)).toBe(replaced);
    undo();
    expect(getMarkdown(editor)).toBe(before);
  });

  it('brings back the very blocks it replaced on undo, and the replaced ones on redo', () => {
    editor = surfaceEditor(Array.from({ length: 100 }, (_, i) => `line ${i} has a cat`).join('\n\n'));
    const original = editor.state.doc;
    setPageSearchQuery(editor, 'cat');
    expect(replacePageSearchMatches(editor, 'dog', true).replaced).toBe(100);
    const replaced = editor.state.doc;
    undo();
    expect(editor.state.doc).toBe(original);
    expect(getPageSearchState(editor).total).toBe(100);
    expect(highlighted()).toHaveLength(100);
    editor.commands.redo();
    expect(editor.state.doc).toBe(replaced);
    expect(getPageSearchState(editor).total).toBe(0);
    // Once the document has moved on, undoing rebuilds the blocks instead.
    typeText(editor, 'x');
    undo();
    undo();
    expect(editor.state.doc).not.toBe(original);
    expect(editor.state.doc.eq(original)).toBe(true);
  });

  it('finds after a replace-all over many blocks what a fresh search finds', { timeout: 30_000 }, () => {
    editor = surfaceEditor(Array.from({ length: 1200 }, (_, i) => `p${i} aaaa\\\naaa **aa**`).join('\n\n'));
    setPageSearchQuery(editor, 'aa');
    replacePageSearchMatches(editor, 'a', true);
    const kept = pageSearchKey.getState(editor.state)!.ranges;
    expect(kept).toHaveLength(2400);
    // A document read afresh holds none of the texts kept for this one.
    const fresh = surfaceEditor(getMarkdown(editor));
    setPageSearchQuery(fresh, 'aa');
    expect(kept).toEqual(pageSearchKey.getState(fresh.state)!.ranges);
  });

  it('undoes and redoes a replace-all that changed lengths after changes outside the history', () => {
    editor = surfaceEditor(Array.from({ length: 100 }, (_, i) => `line ${i} has a cat and a cat`).join('\n\n'));
    const original = getMarkdown(editor);
    setPageSearchQuery(editor, 'cat');
    replacePageSearchMatches(editor, 'tigers', true);
    const replaced = getMarkdown(editor);
    // A change that is not the user's own (another device's text, say) leaves the history to follow it.
    const outside = (text: string) => editor.view.dispatch(editor.state.tr.insertText(text, 1).setMeta('addToHistory', false));
    outside('Z');
    undo();
    expect(getMarkdown(editor)).toBe(`Z${original}`);
    outside('Y');
    editor.commands.redo();
    expect(getMarkdown(editor)).toBe(`YZ${replaced}`);
    undo();
    editor.commands.redo();
    expect(getMarkdown(editor)).toBe(`YZ${replaced}`);
  });

  it('splits more than 16,384 replacements into several batch steps, still undone at once', { timeout: 30_000 }, () => {
    editor = surfaceEditor('a'.repeat(17_000));
    setPageSearchQuery(editor, 'a');
    let steps = 0;
    editor.on('transaction', ({ transaction }) => {
      steps += transaction.steps.length;
    });
    expect(replacePageSearchMatches(editor, 'bc', true).replaced).toBe(17_000);
    expect(steps).toBe(2);
    expect(getMarkdown(editor)).toBe('bc'.repeat(17_000));
    undo();
    expect(getMarkdown(editor)).toBe('a'.repeat(17_000));
  });

  it('finds the text blocks of the matches from the search text as a walk of the document does', () => {
    editor = surfaceEditor('cat\n\n- a cat\n  - cat b\n\n> cat\n\n| cat | x |\n|---|---|\n| y | cat |\n\n```js\ncat()\n```\n\n$c$ cat and **c**at');
    setPageSearchQuery(editor, 'cat');
    const { doc } = editor.state;
    const { ranges } = pageSearchKey.getState(editor.state)!;
    expect(ranges).toHaveLength(9);
    expect(textBlocksOf(doc, ranges)).toEqual(locateInTextBlocks(doc, ranges));
    // A range reaching out of its text block is not placed.
    expect(textBlocksOf(doc, [{ from: ranges[0].from, to: ranges[1].to }])).toBeNull();
  });

  it('does nothing without a query, in a read-only editor, or when destroyed', () => {
    editor = surfaceEditor('cat');
    expect(replacePageSearchMatches(editor, 'dog', true).replaced).toBe(0);
    setPageSearchQuery(editor, 'cat');
    editor.setEditable(false);
    expect(replacePageSearchMatches(editor, 'dog', true)).toEqual({ total: 1, activeIndex: -1, replaced: 0 });
    editor.destroy();
    expect(replacePageSearchMatches(editor, 'dog', true)).toEqual({ total: 0, activeIndex: -1, replaced: 0 });
  });

  it.each([
    ['cat cat', null],
    ['**ca**t cat', null],
    ['Cat cAt cat', 'cat cat cat'],
  ])('counts matches of %s that already read the replacement, changing only the others', (markdown, result) => {
    editor = surfaceEditor(markdown);
    setPageSearchQuery(editor, 'cat');
    const doc = editor.state.doc;
    expect(replacePageSearchMatches(editor, 'cat', true).replaced).toBe(markdown.split(' ').length);
    if (result === null) expect(editor.state.doc).toBe(doc);
    else expect(getMarkdown(editor).trim()).toBe(result);
  });
});

describe('the blocks near the screen', () => {
  const BLOCK_PX = 20;

  /**
   * A stand-in for the layout engine: the view's children stacked top to bottom, a drawn block
   * 20 px tall, a placeholder as tall as its style says, one not displayed an empty box at 0;
   * the elements around the view fill the window.
   */
  function stackedLayout(view: HTMLElement) {
    const tops = new Map<Element, { top: number; height: number }>();
    let y = 0;
    for (const child of Array.from(view.children) as HTMLElement[]) {
      if (child.style.display === 'none') continue;
      const height = child.classList.contains(BLOCK_PLACEHOLDER_CLASS) ? parseFloat(child.style.height) : BLOCK_PX;
      tops.set(child, { top: y, height });
      y += height;
    }
    tops.set(view, { top: 0, height: y });
    return vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
      const { top, height } = tops.get(this) ?? { top: 0, height: this.parentElement === view ? 0 : window.innerHeight };
      return DOMRect.fromRect({ x: 0, y: top, width: 700, height });
    });
  }

  it('are found among placeholder runs, not taken for the whole body', () => {
    const element = document.createElement('div');
    document.body.appendChild(element);
    editor = new Editor({ element, extensions: [...createEditorExtensions('', surfaceServices()), WindowedBlocks] });
    setMarkdown(editor, Array.from({ length: WINDOW_MIN_BLOCKS * 3 }, (_, n) => `Paragraph ${n}`).join('\n\n'));
    const layout = stackedLayout(editor.view.dom);
    try {
      const span = blocksNearScreen(editor.view, 0)!;
      const { doc } = editor.state;
      const blocks = { from: doc.resolve(span.from + 1).index(0), to: doc.resolve(span.to).index(0) };
      // The window (768 px tall here) shows blocks 0 to 38 of 20 px each; one block either side may be taken too.
      expect(blocks.from).toBe(0);
      expect(blocks.to).toBeGreaterThanOrEqual(Math.ceil(window.innerHeight / BLOCK_PX));
      expect(blocks.to).toBeLessThanOrEqual(Math.ceil(window.innerHeight / BLOCK_PX) + 1);
    } finally {
      layout.mockRestore();
    }
  });
});
