import { Editor, isNodeEmpty } from '@tiptap/core';
import { AllSelection, TextSelection } from '@tiptap/pm/state';
import { describe, expect, it, vi } from 'vitest';
import { blockIndexAt, blockStarts, drawnBlocks, estimatedLines } from '../../src/editor/document/blockWindow';
import { BLOCK_PLACEHOLDER_CLASS, WINDOW_MIN_BLOCKS, WindowedBlocks, bodyIsEmpty } from '../../src/editor/document/windowedBlocks';
import { createEditorExtensions } from '../../src/editor/extensions';
import { getMarkdown, setMarkdown } from '../../src/editor/markdown/bridge';
import { mountPrintView, unmountPrintView } from '../../src/export/printView';
import { codeLowlight } from '../../src/editor/views/codeHighlight';
import { surfaceServices } from './surfaceHarness';

describe('which blocks are drawn', () => {
  it.each([
    ['the window alone', 10, { first: 2, last: 4 }, [], [2, 3, 4]],
    ['a pinned block far away, with its neighbours', 10, { first: 0, last: 1 }, [7], [0, 1, 6, 7, 8]],
    ['pinned blocks at both ends stay inside the body', 10, { first: 4, last: 4 }, [0, 9], [0, 1, 4, 8, 9]],
    ['a window past the end is cut to the body', 5, { first: 3, last: 40 }, [], [3, 4]],
    ['an empty body draws nothing', 0, { first: 0, last: 3 }, [0], []],
  ])('%s', (_case, count, window, pinned, expected) => {
    expect(drawnBlocks(count, window, pinned)).toEqual(expected);
  });

  it('finds the block holding a position, clamped to the first and last', () => {
    const starts = [0, 10, 25, 40];
    expect([-1, 0, 9, 10, 24, 25, 39, 40, 1000].map((pos) => blockIndexAt(starts, pos))).toEqual([0, 0, 0, 1, 1, 2, 2, 3, 3]);
  });
});

describe('an empty body', () => {
  const editor = new Editor({ extensions: [...createEditorExtensions(''), WindowedBlocks] });
  it.each([
    ['nothing typed', ''],
    ['two empty paragraphs', '<p></p><p></p>'],
    ['text in the last block', '<p></p><p></p><p>x</p>'],
    ['text in the first block', '<p>x</p><p></p>'],
    ['an empty list', '<ul><li><p></p></li></ul>'],
    ['a rule', '<hr>'],
  ])('is told as the framework tells it: %s', (_case, html) => {
    editor.commands.setContent(html);
    expect(bodyIsEmpty(editor.state.doc)).toBe(isNodeEmpty(editor.state.doc));
    expect(editor.isEmpty).toBe(isNodeEmpty(editor.state.doc));
  });
});

describe('estimated block lines', () => {
  const editor = new Editor({ extensions: createEditorExtensions('') });
  setMarkdown(editor, ['a'.repeat(250), '```\none\ntwo\nthree\n```', '- first\n- second'].join('\n\n'));
  const [paragraph, code, list] = [0, 1, 2].map((index) => editor.state.doc.child(index));

  it('wraps text, keeps code lines and stacks list items', () => {
    expect(estimatedLines(paragraph, 100)).toBe(3);
    expect(estimatedLines(code, 100)).toBe(3);
    expect(estimatedLines(list, 100)).toBeGreaterThanOrEqual(2);
  });

  it.each([
    ['a list item per line, with half a gap between items', '- first\n- second\n- third', 4],
    ['a nested list inside its item', '- first\n  - inner\n- second', 4],
    ['a table row as tall as its tallest cell, cells sharing the width', `| a | b |\n| - | - |\n| ${'x'.repeat(120)} | y |`, 4.5],
    ['a quote stacking its paragraphs', `> ${'q'.repeat(150)}\n>\n> two`, 3.5],
    ['a rule', '---', 2],
    ['a formula', '$$\nx^2\n$$', 3],
    ['a short heading', '# Title', 1],
  ])('estimates %s', (_name, markdown, lines) => {
    const other = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(other, markdown);
    expect(estimatedLines(other.state.doc.child(0), 100)).toBe(lines);
    other.destroy();
  });
});

const BLOCKS = WINDOW_MIN_BLOCKS * 2;
const body = Array.from({ length: BLOCKS }, (_, n) => (n % 50 === 0 ? `## Section ${n}` : `Paragraph ${n} with some text.`)).join('\n\n');

function windowedEditor(): Editor {
  const element = document.createElement('div');
  document.body.appendChild(element);
  return new Editor({ element, extensions: [...createEditorExtensions('', surfaceServices()), WindowedBlocks] });
}

/** The element of each top-level block, in or out of the page. */
function blockElements(editor: Editor): HTMLElement[] {
  return blockStarts(editor.state.doc).map((pos) => editor.view.nodeDOM(pos) as HTMLElement);
}

/** Which top-level blocks have their content in the page. */
function drawnIndices(editor: Editor): number[] {
  return blockElements(editor)
    .map((element, index) => (element.classList.contains(BLOCK_PLACEHOLDER_CLASS) ? -1 : index))
    .filter((index) => index >= 0);
}

function blockStart(editor: Editor, index: number): number {
  return blockStarts(editor.state.doc)[index] + 1;
}

describe('an editor drawing part of a long body', () => {
  it('keeps blocks away from the window and the selection out of the page, and saves the whole body', () => {
    const editor = windowedEditor();
    setMarkdown(editor, body);
    try {
      expect(blockElements(editor)).toHaveLength(BLOCKS);
      const drawn = drawnIndices(editor);
      expect(drawn.length).toBeGreaterThan(10);
      expect(drawn.length).toBeLessThan(BLOCKS / 2);
      // The placeholders between two drawn blocks form a run drawn as a few boxes, each as tall
      // as the placeholders it stands for together; the others are kept out of the page.
      const gap = drawn.findIndex((index, at) => drawn[at + 1] > index + 1);
      const run = blockElements(editor).slice(drawn[gap] + 1, drawn[gap + 1]);
      expect(run.length).toBeGreaterThan(BLOCKS / 4);
      expect(run.every((element) => element.classList.contains(BLOCK_PLACEHOLDER_CLASS) && element.childNodes.length === 0)).toBe(true);
      const boxes = run.filter((element) => element.parentNode === editor.view.dom);
      expect(editor.view.dom.children.length).toBeLessThan(BLOCKS / 2);
      expect(boxes[0]).toBe(run[0]);
      expect(boxes.length).toBeLessThan(run.length / 10);
      expect(boxes.reduce((sum, element) => sum + parseFloat(element.style.height), 0)).toBeGreaterThan(run.length * 10);
      expect(getMarkdown(editor)).toBe(body);
    } finally {
      editor.destroy();
    }
  });

  it('sizes the placeholders of a shown body by its drawn blocks, measured in the same update', () => {
    // Every block of this body is estimated at one line (56 px at 700 px wide); drawn, each
    // measures twice that, so the placeholders are taken to be twice their estimates too.
    const drawnPx = 112;
    const editor = windowedEditor();
    const { dom } = editor.view;
    const inBody = (element: Element) => element.parentElement === dom;
    const top = (element: Element) => Array.prototype.indexOf.call(dom.children, element) * drawnPx;
    const layout = [
      vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: Element) {
        return this === dom ? 700 : 0;
      }),
      vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
        return inBody(this) ? new DOMRect(0, top(this), 700, drawnPx) : new DOMRect();
      }),
      vi.spyOn(Element.prototype, 'getClientRects').mockImplementation(function (this: Element) {
        return (inBody(this) ? [new DOMRect(0, top(this), 700, drawnPx)] : []) as unknown as DOMRectList;
      }),
    ];
    try {
      setMarkdown(editor, body);
      const placeholders = blockElements(editor).filter((element) => element.classList.contains(BLOCK_PLACEHOLDER_CLASS));
      const boxes = placeholders.filter((element) => element.parentNode === dom);
      expect(placeholders.length).toBeGreaterThan(BLOCKS / 2);
      expect(boxes.reduce((sum, element) => sum + parseFloat(element.style.height), 0)).toBe(placeholders.length * drawnPx);
    } finally {
      for (const stub of layout) stub.mockRestore();
      editor.destroy();
    }
  });

  it('draws the block the caret moves to far down, and typing there edits that block', () => {
    const editor = windowedEditor();
    setMarkdown(editor, body);
    try {
      const target = BLOCKS - 20;
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, blockStart(editor, target))));
      expect(drawnIndices(editor)).toEqual(expect.arrayContaining([target - 1, target, target + 1]));
      editor.view.dispatch(editor.state.tr.insertText('typed '));
      const element = blockElements(editor)[target];
      expect(element.textContent).toBe(`typed Paragraph ${target} with some text.`);
      expect(editor.state.doc.child(target).textContent).toBe(element.textContent);
      // Moving away gives the block back to a placeholder that keeps no text.
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 1)));
      expect(blockElements(editor)[target].classList.contains(BLOCK_PLACEHOLDER_CLASS)).toBe(true);
      expect(getMarkdown(editor)).toContain(`typed Paragraph ${target} with some text.`);
    } finally {
      editor.destroy();
    }
  });

  it('selects, copies and deletes the whole body, drawn or not', () => {
    const editor = windowedEditor();
    setMarkdown(editor, body);
    try {
      editor.view.dispatch(editor.state.tr.setSelection(new AllSelection(editor.state.doc)));
      const copied = editor.state.selection.content();
      expect(copied.content.childCount).toBe(BLOCKS);
      editor.view.dispatch(editor.state.tr.deleteSelection());
      expect(editor.state.doc.textContent).toBe('');
      expect(editor.view.dom.children).toHaveLength(1);
      expect(drawnIndices(editor)).toEqual([0]);
      // Undo brings the body back, drawn around the selection undo restores.
      editor.commands.undo();
      expect(getMarkdown(editor)).toBe(body);
      expect(blockElements(editor)).toHaveLength(BLOCKS);
      expect(editor.view.dom.children.length).toBeLessThan(BLOCKS / 2);
      expect(drawnIndices(editor)).toContain(BLOCKS - 1);
    } finally {
      editor.destroy();
    }
  });

  it('changes a heading drawn from its own description when its level changes', () => {
    const editor = windowedEditor();
    setMarkdown(editor, body);
    try {
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 1)));
      editor.commands.setNode('heading', { level: 3 });
      expect(editor.view.dom.children[0].tagName).toBe('H3');
    } finally {
      editor.destroy();
    }
  });

  it('keeps drawing part of the body when the editor\'s own views are taken away, as its React component does on unmount', () => {
    const editor = windowedEditor();
    setMarkdown(editor, body);
    try {
      editor.view.setProps({ nodeViews: {} });
      expect(blockElements(editor)).toHaveLength(BLOCKS);
      expect(drawnIndices(editor).length).toBeLessThan(BLOCKS / 2);
    } finally {
      editor.destroy();
    }
  });

  it('draws a short body whole', () => {
    const editor = windowedEditor();
    const short = Array.from({ length: WINDOW_MIN_BLOCKS }, (_, n) => `Line ${n}`).join('\n\n');
    setMarkdown(editor, short);
    try {
      expect(drawnIndices(editor)).toHaveLength(WINDOW_MIN_BLOCKS);
    } finally {
      editor.destroy();
    }
  });
});

describe('code colours in a long body', () => {
  const codeBody = Array.from({ length: BLOCKS }, (_, n) => (n % 10 === 0 ? `\`\`\`js\nconst value${n} = ${n};\n\`\`\`` : `Paragraph ${n}.`)).join('\n\n');
  const keywords = (element: Element) => Array.from(element.querySelectorAll('.hljs-keyword')).map((span) => span.textContent);

  it('highlights a code block when it comes to be drawn and after edits there, not before', () => {
    const highlight = vi.spyOn(codeLowlight, 'highlight');
    const editor = windowedEditor();
    try {
      setMarkdown(editor, codeBody);
      const drawnCode = drawnIndices(editor).filter((index) => index % 10 === 0).length;
      expect(drawnCode).toBeGreaterThan(0);
      expect(highlight.mock.calls.length).toBeLessThanOrEqual(drawnCode);
      const target = BLOCKS - 10;
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, blockStart(editor, target))));
      expect(keywords(blockElements(editor)[target])).toEqual(['const']);
      editor.view.dispatch(editor.state.tr.insertText('let a = 1; '));
      expect(keywords(blockElements(editor)[target])).toEqual(['let', 'const']);
      // A block edited while not drawn is coloured from its new text once it is.
      const far = 100;
      const tr = editor.state.tr.insertText('var b; ', blockStart(editor, far));
      editor.view.dispatch(tr.setSelection(TextSelection.create(tr.doc, blockStart(editor, far))));
      expect(keywords(blockElements(editor)[far])).toEqual(['var', 'const']);
    } finally {
      editor.destroy();
      highlight.mockRestore();
    }
  });

  it('after a change to every code block, colours the drawn ones exactly and the others once they are drawn', () => {
    vi.useFakeTimers();
    const highlight = vi.spyOn(codeLowlight, 'highlight');
    const editor = windowedEditor();
    try {
      setMarkdown(editor, codeBody);
      // A far block coloured while it was drawn, then left.
      const far = BLOCKS - 10;
      const select = (index: number) => editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, blockStart(editor, index))));
      select(far);
      expect(keywords(blockElements(editor)[far])).toEqual(['const']);
      select(0);
      const codeIndices = Array.from({ length: BLOCKS / 10 }, (_, n) => n * 10);
      const tr = editor.state.tr;
      for (const index of codeIndices) tr.insertText('let ', tr.mapping.map(blockStart(editor, index)));
      highlight.mockClear();
      editor.view.dispatch(tr);
      vi.runAllTimers();
      const drawnCode = drawnIndices(editor).filter((index) => index % 10 === 0);
      expect(drawnCode.length).toBeGreaterThan(0);
      for (const index of drawnCode) expect(keywords(blockElements(editor)[index])).toEqual(['let', 'const']);
      // The blocks out of the page wait until they are drawn.
      expect(highlight.mock.calls.length).toBe(drawnCode.length);
      expect(drawnCode).not.toContain(far);
      select(far);
      expect(keywords(blockElements(editor)[far])).toEqual(['let', 'const']);
    } finally {
      editor.destroy();
      highlight.mockRestore();
      vi.useRealTimers();
    }
  });
});

describe('printing a long body', () => {
  it('prints every block while the editor still draws part of them', () => {
    const source = document.createElement('div');
    source.setAttribute('data-vantrel-print-source', '');
    const element = document.createElement('div');
    source.append(element);
    document.body.append(source);
    const editor = new Editor({ element, extensions: [...createEditorExtensions('', surfaceServices()), WindowedBlocks] });
    setMarkdown(editor, body);
    try {
      const root = mountPrintView(source);
      const copied = root.querySelector('.ProseMirror')!;
      expect(copied.querySelectorAll(`.${BLOCK_PLACEHOLDER_CLASS}`)).toHaveLength(0);
      expect(copied.textContent).toContain(`Paragraph ${BLOCKS - 1} with some text.`);
      expect(copied.textContent).toContain(`Section ${BLOCKS - 50}`);
      expect(drawnIndices(editor).length).toBeLessThan(BLOCKS / 2);
      unmountPrintView();
    } finally {
      editor.destroy();
      source.remove();
    }
  });
});
