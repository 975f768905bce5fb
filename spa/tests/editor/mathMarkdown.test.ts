import MarkdownIt from 'markdown-it';
import { describe, expect, it } from 'vitest';
import { markdownMath, scanInlineMath } from '../../src/editor/markdown/markdownMath';
import { codec, store } from './markdownCodec';

/** The math nodes of a loaded body, as "inline:latex" or "block:latex". */
function mathIn(markdown: string): string[] {
  const found: string[] = [];
  codec.parse(markdown).descendants((node) => {
    if (node.type.name === 'inlineMath') found.push(`inline:${node.attrs.latex}`);
    if (node.type.name === 'blockMath') found.push(`block:${node.attrs.latex}`);
  });
  return found;
}

describe('which dollar texts are math', () => {
  it.each([
    ['two prices', '$5 and $6', []],
    ['closing dollar followed by a digit', '$x$1', []],
    ['dollar after a backslash', '\\$x$', []],
    ['content starting with a space', '$ x$', []],
    ['content ending with a space', '$x $', []],
    ['blank content', '$ $', []],
    ['line break before the closing dollar', '$x\ny$', []],
    ['a formula', 'a $x^2$ b', ['inline:x^2']],
    ['escaped dollar inside a formula', '$a\\$b$', ['inline:a\\$b']],
    ['two formulas', '$a$ and $b$', ['inline:a', 'inline:b']],
    ['unclosed block', '$$\nx', []],
    ['blank one-line block', '$$ $$', []],
    ['one-line block', '$$ E = mc^2 $$', ['block:E = mc^2']],
    ['three-line block', '$$\nE = mc^2\n$$', ['block:E = mc^2']],
    ['first content on the opening line', '$$ a\nb\n$$', ['block:a\nb']],
    ['block interrupting a paragraph', 'text\n$$\nx\n$$', ['block:x']],
    ['block in a quote', '> $$\n> x\n> $$', ['block:x']],
    ['block in a list item', '- a\n\n  $$\n  x\n  $$', ['block:x']],
    ['closing line outside the quote', '> $$\n> x\n\n$$', []],
    ['math in a code span', '`$x$`', []],
  ])('%s', (_name, markdown, expected) => {
    expect(mathIn(markdown)).toEqual(expected);
  });

  it('both block forms are stored as three lines', () => {
    expect(store('$$ x $$')).toBe('$$\nx\n$$');
    expect(store('$$\nx\n$$')).toBe('$$\nx\n$$');
  });

  it('reports the end of inline math for the rule', () => {
    expect(scanInlineMath('a $x$ b', 2)).toEqual({ latex: 'x', end: 5 });
    expect(scanInlineMath('a $x', 2)).toBeNull();
  });
});

describe('math HTML for preview renderers', () => {
  it('escapes the formula into data-latex', () => {
    const md = new MarkdownIt();
    markdownMath(md);
    expect(md.render('$a<b & "c"$')).toContain('<span data-type="inline-math" data-latex="a&lt;b &amp; &quot;c&quot;"></span>');
    expect(md.render('$$\nx>1\n$$')).toBe('<div data-type="block-math" data-latex="x&gt;1"></div>\n');
  });
});
