import type { Editor } from '@tiptap/core';
import { AllSelection, NodeSelection, type Transaction } from '@tiptap/pm/state';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { selectedCodeBlockText } from '../../src/editor/views/codeBlockCommands';
import { clipboardCodeLanguage } from '../../src/editor/views/codePastePlugin';
import { CodeTokenizer } from '../../src/editor/views/codeHighlight';
import { pressKey, select, startOf, surfaceEditor } from './surfaceHarness';

let editor: Editor;
afterEach(() => {
  editor?.destroy();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const code = () => editor.view.dom.querySelector('code.vt-code-block-content')!;
const tokens = () => Array.from(code().querySelectorAll('span[class^="hljs-"]')).map((span) => [span.className, span.textContent]);

/** After `change`, the code blocks show what a freshly loaded editor shows for the changed document. */
function expectHighlightsAsLoaded(markdown: string, change: (e: Editor) => Transaction): void {
  editor = surfaceEditor(markdown);
  editor.view.dispatch(change(editor));
  const highlighted = () => Array.from(editor.view.dom.querySelectorAll('code')).map((block) => block.innerHTML);
  const shown = highlighted();
  const changed = getMarkdown(editor);
  editor.destroy();
  editor = surfaceEditor(changed);
  expect(shown).toEqual(highlighted());
}

describe('code block view', () => {
  it('renders the editable code with its language class and highlighter tokens', () => {
    editor = surfaceEditor('```js\nconst a = 1;\n```');
    expect(code().className).toBe('vt-code-block-content language-js');
    expect(code().closest('pre')!.className).toBe('vt-code-block');
    expect(tokens()).toEqual(expect.arrayContaining([['hljs-keyword', 'const'], ['hljs-number', '1']]));
  });

  it('re-highlights an edited block and a block moved as the same node', () => {
    editor = surfaceEditor('```python\nx = 1\n```\n\npara\n\n```ruby\nputs 2\n```');
    const start = startOf(editor, 'codeBlock');
    editor.view.dispatch(editor.state.tr.insertText('def ', start));
    expect(tokens()).toContainEqual(['hljs-keyword', 'def']);
    // Cut the first block and put it back at the end: the pasted node keeps its identity.
    const first = editor.state.doc.firstChild!;
    const tr = editor.state.tr.delete(0, first.nodeSize);
    tr.insert(tr.doc.content.size, first);
    editor.view.dispatch(tr);
    const last = Array.from(editor.view.dom.querySelectorAll('code')).at(-1)!;
    expect(last.querySelector('.hljs-keyword')?.textContent).toBe('def');
  });

  // Each change leaves exactly the highlights a freshly loaded editor would show.
  it.each([
    ['typing inside a block', (e: Editor) => e.state.tr.insertText('def ', startOf(e, 'codeBlock'))],
    ['typing in a paragraph between blocks', (e: Editor) => e.state.tr.insertText('text ', startOf(e, 'paragraph'))],
    [
      'typing twice in the paragraph in one change',
      (e: Editor) => e.state.tr.insertText('one ', startOf(e, 'paragraph')).insertText(' two', startOf(e, 'paragraph') + 8),
    ],
    ['typing in the paragraph and in a block in one change', (e: Editor) => e.state.tr.insertText('text ', startOf(e, 'paragraph')).insertText('def ', 1)],
    [
      'typing in the paragraph, then in the paragraph and a block in one change',
      (e: Editor) => {
        e.view.dispatch(e.state.tr.insertText('first ', startOf(e, 'paragraph')));
        return e.state.tr.insertText('text ', startOf(e, 'paragraph')).insertText('def ', 1);
      },
    ],
    ['changing a block\'s language', (e: Editor) => e.state.tr.setNodeMarkup(0, undefined, { language: 'ruby' })],
    ['deleting the paragraph so the blocks meet', (e: Editor) => e.state.tr.delete(e.state.doc.firstChild!.nodeSize, e.state.doc.firstChild!.nodeSize + e.state.doc.child(1).nodeSize)],
    [
      'a copy of the first block pasted after the last, in two steps',
      (e: Editor) => {
        const tr = e.state.tr.insertText('# ', startOf(e, 'paragraph'));
        return tr.insert(tr.doc.content.size, e.state.doc.firstChild!);
      },
    ],
  ])('keeps highlights right after %s', (_name, change) => {
    expectHighlightsAsLoaded('```python\nx = 1\n```\n\npara\n\n```ruby\nputs 2\n```', change);
  });

  // Blocks holding code inside lists: a list rebuilt around an unchanged item keeps that item.
  it.each([
    ['typing in the plain item of the list holding code', (e: Editor) => e.state.tr.insertText('more ', startOf(e, 'paragraph'))],
    [
      'turning the plain list\'s item into code',
      (e: Editor) => {
        let last = 0;
        e.state.doc.descendants((node, pos) => {
          if (node.type.name === 'paragraph') last = pos;
        });
        return e.state.tr.setBlockType(last + 1, last + 1, e.schema.nodes.codeBlock, { language: 'python' });
      },
    ],
  ])('keeps highlights in lists right after %s', (_name, change) => {
    expectHighlightsAsLoaded('- plain\n- ```python\n  def f(): return 1\n  ```\n\ntext\n\n- import os', change);
    expect(editor.view.dom.querySelector('li code .hljs-keyword')?.textContent).toBe('def');
  });

  it('colours a change to many blocks from their moved colours first, then exactly once the page is idle', () => {
    vi.useFakeTimers();
    const markdown = Array.from({ length: 40 }, () => '```python\nx = 1\n```').join('\n\n');
    editor = surfaceEditor(markdown);
    const tr = editor.state.tr;
    editor.state.doc.forEach((_block, pos) => {
      tr.insertText('def', tr.mapping.map(pos + 1), tr.mapping.map(pos + 2));
    });
    editor.view.dispatch(tr);
    const blocks = () => Array.from(editor.view.dom.querySelectorAll('code'));
    // The number keeps its colour through the change; the new keyword waits for the idle pass.
    expect(blocks().map((block) => block.querySelector('.hljs-number')?.textContent)).toEqual(Array(40).fill('1'));
    expect(blocks().filter((block) => block.querySelector('.hljs-keyword'))).toHaveLength(0);
    vi.runAllTimers();
    const shown = blocks().map((block) => block.innerHTML);
    expect(shown[39]).toContain('hljs-keyword');
    const changed = getMarkdown(editor);
    editor.destroy();
    editor = surfaceEditor(changed);
    expect(shown).toEqual(blocks().map((block) => block.innerHTML));
  });

  it('stops colouring in idle time once the editor is gone', () => {
    vi.useFakeTimers();
    editor = surfaceEditor(Array.from({ length: 40 }, () => '```python\nx = 1\n```').join('\n\n'));
    editor.view.dispatch(editor.state.tr.insertText('y', 2));
    const tr = editor.state.tr;
    editor.state.doc.forEach((_block, pos) => {
      tr.insertText('z', tr.mapping.map(pos + 1));
    });
    editor.view.dispatch(tr);
    editor.destroy();
    expect(() => vi.runAllTimers()).not.toThrow();
  });

  it('falls back to automatic detection for an unknown language and caches per text', () => {
    const tokenizer = new CodeTokenizer();
    const first = tokenizer.tokens('no-such-language', '<div class="a"></div>');
    expect(first.length).toBeGreaterThan(0);
    expect(tokenizer.tokens('no-such-language', '<div class="a"></div>')).toBe(first);
    expect(tokenizer.tokens('plaintext', 'const x = 1')).toEqual([]);
  });

  it('copy button copies the code and shows its result for 1800 ms', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockRejectedValueOnce(new Error('denied')).mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
    editor = surfaceEditor('```\nline 1\nline 2\n```');
    const button = editor.view.dom.querySelector<HTMLButtonElement>('.vt-code-copy')!;
    const status = editor.view.dom.querySelector<HTMLElement>('pre .sr-only')!;
    expect(button.contentEditable).toBe('false');
    expect(button.textContent).toBe('Copy code');

    button.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(button.getAttribute('aria-label')).toBe('Copy failed');
    expect(status.getAttribute('role')).toBe('alert');

    button.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(writeText).toHaveBeenLastCalledWith('line 1\nline 2');
    expect(button.title).toBe('Copied');
    expect(status.textContent).toBe('Copied');
    await vi.advanceTimersByTimeAsync(1799);
    expect(button.textContent).toBe('Copied');
    await vi.advanceTimersByTimeAsync(1);
    expect(button.textContent).toBe('Copy code');
  });
});

describe('code block keys', () => {
  it('Tab indents a three-line selection and Shift+Tab takes it back', () => {
    editor = surfaceEditor('```\na\nb\nc\n```');
    const start = startOf(editor, 'codeBlock');
    select(editor, start, start + 5);
    expect(pressKey(editor, 'Tab')).toBe(true);
    expect(getMarkdown(editor)).toBe('```plaintext\n    a\n    b\n    c\n```');
    expect(pressKey(editor, 'Tab', { shift: true })).toBe(true);
    expect(getMarkdown(editor)).toBe('```plaintext\na\nb\nc\n```');
  });

  it('Mod+A selects the code first, then the document', () => {
    editor = surfaceEditor('before\n\n```\nab\ncd\n```');
    const start = startOf(editor, 'codeBlock');
    select(editor, start + 1);
    pressKey(editor, 'a', { mod: true });
    expect([editor.state.selection.from, editor.state.selection.to]).toEqual([start, start + 5]);
    expect(selectedCodeBlockText(editor.state)).toBe('ab\ncd');
    pressKey(editor, 'a', { mod: true });
    expect(editor.state.selection).toBeInstanceOf(AllSelection);
    expect(selectedCodeBlockText(editor.state)).toBeNull();
  });

  it('Backspace at the start of a code block makes it a paragraph', () => {
    editor = surfaceEditor('x\n\n```\ncode\n```');
    select(editor, startOf(editor, 'codeBlock'));
    expect(pressKey(editor, 'Backspace')).toBe(true);
    expect(getMarkdown(editor)).toBe('x\n\ncode');
  });

  it.each([
    ['Enter after two trailing line feeds leaves the block', '```\nx\n\n\n```', 'Enter', '```plaintext\nx\n```\n\nafter'],
    ['Arrow Down at the end of the last block leaves it', '```\nx\n```', 'ArrowDown', '```plaintext\nx\n```\n\nafter'],
  ])('%s', (_, markdown, key, expected) => {
    editor = surfaceEditor(markdown);
    const start = startOf(editor, 'codeBlock');
    select(editor, start + editor.state.doc.firstChild!.content.size);
    expect(pressKey(editor, key)).toBe(true);
    editor.commands.insertContent('after');
    expect(getMarkdown(editor)).toBe(expected);
  });

  it('a selected code block node copies as its plain code', () => {
    editor = surfaceEditor('```js\nlet a;\n```');
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, 0)));
    expect(selectedCodeBlockText(editor.state)).toBe('let a;');
  });
});

describe('code editor clipboard data', () => {
  it.each([
    ['{"mode":"typescript"}', 'typescript'],
    ['{"mode":""}', null],
    ['{"mode":3}', null],
    ['not json', null],
    ['null', null],
    ['', null],
  ])('%j → %j', (data, language) => {
    expect(clipboardCodeLanguage(data)).toBe(language);
  });
});
