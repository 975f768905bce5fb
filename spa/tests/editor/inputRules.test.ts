import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { isInsideOpenMath } from '../../src/editor/input/mathSafeTypography';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { pressKey, select, surfaceEditor, typeText } from './surfaceHarness';

let editor: Editor;
afterEach(() => editor?.destroy());

function typed(text: string): Editor {
  editor = surfaceEditor();
  editor.commands.focus();
  typeText(editor, text);
  return editor;
}

function blockTypes(e: Editor): string[] {
  const types: string[] = [];
  e.state.doc.forEach((node) => types.push(node.type.name));
  return types;
}

function inlineMath(e: Editor): string[] {
  const found: string[] = [];
  e.state.doc.descendants((node) => {
    if (node.type.name === 'inlineMath') found.push(node.attrs.latex);
  });
  return found;
}

describe('math input rules', () => {
  it.each([
    ['$x^2$', ['x^2']],
    ['a $a+b$ c', ['a+b']],
    ['I paid $5 and $', []],
    ['$ x$', []],
    ['$x $', []],
    ['\\$x$', []],
    ['$$x$', []],
  ])('typing %j makes inline math %j', (text, expected) => {
    expect(inlineMath(typed(text))).toEqual(expected);
  });

  it('two dollar pairs around text in an empty paragraph make block math, trimmed', () => {
    typed('$$ \\sum_i x $$');
    expect(blockTypes(editor)[0]).toBe('blockMath');
    expect(editor.state.doc.firstChild!.attrs.latex).toBe('\\sum_i x');
    expect(getMarkdown(editor)).toBe('$$\n\\sum_i x\n$$');
  });

  it.each(['$$$$', '$$  $$'])('%j stays text', (text) => {
    typed(text);
    expect(blockTypes(editor)).not.toContain('blockMath');
  });

  it('block math needs the formula to be the whole block', () => {
    typed('see $$x$$');
    expect(blockTypes(editor)).not.toContain('blockMath');
  });
});

describe('typography inside formulas', () => {
  it.each([
    ['$x^', true],
    ['a $5 and $6 ', false],
    ['\\$x', false],
    ['$$\\frac', true],
    ['$$x$$ then ', false],
    ['', false],
  ])('%j is inside an open formula: %s', (text, inside) => {
    expect(isInsideOpenMath(text)).toBe(inside);
  });
});

describe('block input rules and typography', () => {
  it.each([
    ['## Title', 'heading', '## Title'],
    ['- [ ] task', 'taskList', '- [ ] task'],
    ['- [x] done', 'taskList', '- [x] done'],
    ['[ ] plain', 'taskList', '- [ ] plain'],
    ['> quote', 'blockquote', '> quote'],
    ['3. third', 'orderedList', '3. third'],
    ['```js x', 'codeBlock', '```js\nx\n```'],
  ])('%j', (text, type, markdown) => {
    typed(text);
    expect(blockTypes(editor)[0]).toBe(type);
    expect(getMarkdown(editor)).toBe(markdown);
  });

  it.each([
    ['a -- b', 'a — b'],
    ['wait...', 'wait…'],
    ['"hi"', '“hi”'],
    ['(c) 2 x 3', '© 2 × 3'],
  ])('typing %j gives %j', (text, expected) => {
    expect(typed(text).state.doc.textContent).toBe(expected);
  });
});

describe('image Markdown typed', () => {
  it.each([
    ['![cat](https://x.test/c.png)', '![cat](https://x.test/c.png)'],
    ['see ![a b](c.png "A title")', 'see\n\n![a b](c.png "A title")'],
    ['![x](data:image/png;base64,AAAA)', '!\\[x\\](data:image/png;base64,AAAA)'],
    ['word![x](c.png)', 'word!\\[x\\](c.png)'],
  ])('%j is stored as %j', (text, markdown) => {
    expect(getMarkdown(typed(text))).toBe(markdown);
  });
});

describe('backtick over a selection', () => {
  it('marks the selection as inline code, and types a backtick without one', () => {
    editor = surfaceEditor('say hello');
    select(editor, 5, 10);
    expect(pressKey(editor, '`')).toBe(true);
    expect(getMarkdown(editor)).toBe('say `hello`');
    select(editor, 2);
    expect(pressKey(editor, '`')).toBe(false);
  });
});
