import { describe, expect, it } from 'vitest';
import { joinImageBeforeHeading } from '../../src/editor/markdown/joinImageBeforeHeading';
import { br, codec, doc, node, p, store, text } from './markdownCodec';

// Each row: a body as found (typed by hand, imported, or written by an older copy) and the
// text stored after one load and save.
const GOLDEN: [string, string, string][] = [
  // Blocks and their separators
  ['paragraphs keep one blank line', 'one\n\n\n\ntwo', 'one\n\ntwo'],
  ['soft line breaks become spaces', 'one\ntwo', 'one two'],
  ['soft line breaks after emphasis, code and links', '*a*\nb `c`\nd [e](u)\nf', '*a* b `c` d [e](u) f'],
  ['hard breaks in both spellings', 'a  \nb\\\nc', 'a\\\nb\\\nc'],
  ['backslash at the end of a paragraph is literal', 'a\\\n\nb', 'a\\\\\n\nb'],
  ['setext headings become ATX', 'Title\n=====\n\nSub\n---', '# Title\n\n## Sub'],
  ['ATX heading levels', '###### six', '###### six'],
  ['quote with a blank line', '> a\n>\n> b', '> a\n>\n> b'],
  ['nested quote', '> a\n> > b', '> a\n>\n> > b'],
  ['thematic breaks', 'a\n\n***\n\n___', 'a\n\n---\n\n---'],
  // Lists
  ['bullets written with "-"', '* a\n+ b', '- a\n\n\n+ b'],
  ['tight bullet list with a nested list', '- a\n  - b\n- c', '- a\n  - b\n- c'],
  ['loose list keeps blank lines', '- a\n\n- b', '- a\n\n- b'],
  ['item with two paragraphs', '- a\n\n  b\n- c', '- a\n\n  b\n\n- c'],
  ['ordered list keeps its start', '3. a\n4. b', '3. a\n4. b'],
  ['ordered numbers right-aligned', Array.from({ length: 10 }, (_, i) => `${i + 1}. x`).join('\n'),
    [' 1', ' 2', ' 3', ' 4', ' 5', ' 6', ' 7', ' 8', ' 9', '10'].map((n) => `${n}. x`).join('\n')],
  ['adjacent ordered lists alternate the delimiter', '1. a\n\n\n1) b\n\n\n1. c', '1. a\n\n\n1) b\n\n\n1. c'],
  ['nested content indented by the marker width', '10. a\n\n    b', '10. a\n\n    b'],
  ['task list is always loose', '- [ ] a\n- [x] b', '- [ ] a\n\n- [x] b'],
  ['upper-case X is checked', '- [X] a', '- [x] a'],
  ['empty task item', '- [ ]', '- [ ]'],
  ['mixed list splits into a task list and a bullet list', '- [ ] a\n- [x] b\n- c', '- [ ] a\n\n- [x] b\n\n+ c'],
  ['lists in a quote', '> - a\n>   - b', '> - a\n>   - b'],
  ['task item holding block math', '- [ ] a\n\n  > $$\n  > x\n  > $$', '- [ ] a\n\n  > $$\n  > x\n  > $$'],
  // Code
  ['fence without language gets plaintext', '```\nx\n```', '```plaintext\nx\n```'],
  ['indented code gets plaintext', '    x', '```plaintext\nx\n```'],
  ['language kept, contents unescaped', '```js\na *b* <c>\n```', '```js\na *b* <c>\n```'],
  ['language escapes', '~~~a\\\\b\\&amp;c&amp;d\nx\n~~~', '```a\\\\b\\&amp;c&d\nx\n```'],
  ['language starting with tildes after a tilde fence', '~~~\\~~x`y\nz\n~~~', '~~~\\~~x`y\nz\n~~~'],
  ['fence longer than backtick runs inside', '````\n```\n````', '````plaintext\n```\n````'],
  ['code in a list keeps its indentation and blank lines', '- a\n\n  ```\n  c\n\n  d\n  ```', '- a\n\n  ```plaintext\n  c\n\n  d\n  ```'],
  // Inline forms
  ['underscore emphasis becomes asterisks', '__a__ and _b_', '**a** and *b*'],
  ['strike', '~~s~~', '~~s~~'],
  ['nested emphasis', '*a **b** c*', '*a **b** c*'],
  ['code span', '`a*b`', '`a*b`'],
  ['code span holding backticks is padded', '`` a`b ``', '`` a`b ``'],
  ['link with title', '[a](u "t")', '[a](u "t")'],
  // Inline code inside links and emphasis
  ['link on inline code', '[`prebuild`](https://x.y/p)', '[`prebuild`](https://x.y/p)'],
  ['link around text and code', '[run `npm ci` now](u)', '[run `npm ci` now](u)'],
  ['bold around and beside code', '**a `c` b** and **`--flag`**', '**a `c` b** and **`--flag`**'],
  ['italic and strike on code', '*`i`* ~~`s`~~ ***`both`***', '*`i`* ~~`s`~~ ***`both`***'],
  ['bold link on code', '**[`x`](u)** [**`y`**](v)', '[**`x`**](u) [**`y`**](v)'],
  ['code holding backticks inside bold', '**`` a`b ``**', '**`` a`b ``**'],
  ['code with a space at both ends', '`  a  ` and ` `', '`  a  ` and ` `'],
  ['link address brackets are escaped', '[x](http://a.com/(b))', '[x](http://a.com/\\(b\\))'],
  ['bare address with a scheme', 'see https://x.y/a_b', 'see <https://x.y/a_b>'],
  ['www address gets the HTTP scheme', 'www.x.com', '[www.x.com](http://www.x.com)'],
  ['e-mail address', 'me@example.org', '[me@example.org](mailto:me@example.org)'],
  ['address without scheme or www stays text', 'example.com //x.com', 'example.com //x.com'],
  ['image with title', '![a](s.png "t")', '![a](s.png "t")'],
  ['image alt escapes and source brackets', '![a \\[c\\]](s(1).png "x\\"y")', '![a \\[c\\]](s\\(1\\).png "x\\"y")'],
  ['image inside a paragraph splits it', 'x ![a](b) y', 'x\n\n![a](b)\n\ny'],
  // Linked images (badges)
  ['linked image keeps its link', '[![build](badge.svg)](https://ci.example/p?a=(1))', '[![build](badge.svg)](https://ci.example/p?a=\\(1\\))'],
  ['a line of badges stays together in order', '[![a](a.svg)](https://x.y/a) [![b](b.svg "t")](https://x.y/b "tb") ![c](c.svg)',
    '[![a](a.svg)](https://x.y/a)\n\n[![b](b.svg "t")](https://x.y/b "tb")\n\n![c](c.svg)'],
  ['a link around an image and text stays on the text', '[![a](i.png) more](u)', '![a](i.png)\n\n[more](u)'],
  ['linked image in a table cell', '| a |\n|---|\n| [![i](s)](u) x |', '| a |\n| --- |\n| [![i](s)](u) x |'],
  ['inline math', 'a $x^2$ b', 'a $x^2$ b'],
  ['one-line block math becomes three lines', '$$ E = mc^2 $$', '$$\nE = mc^2\n$$'],
  ['three-line block math', '$$\nE\n$$', '$$\nE\n$$'],
  // Escapes of text
  ['HTML tags are literal text', 'a <b>x</b>', 'a &lt;b&gt;x&lt;/b&gt;'],
  ['HTML comments are literal text', '<!-- c -->', '&lt;!-- c --&gt;'],
  ['entities decode once', '&amp; &copy;', '& ©'],
  ['special characters', '\\* \\` \\~ \\[ \\] \\\\ \\$', '\\* \\` \\~ \\[ \\] \\\\ \\$'],
  ['intraword underscores kept', 'a_b_c', 'a_b_c'],
  ['other underscores escaped', '\\_a\\_', '\\_a\\_'],
  ['paragraph starting with a number and a dot', '1\\. a', '1\\. a'],
  ['paragraph starting with a number and a parenthesis', '1\\) a', '1\\) a'],
  ['paragraph starting with hashes', '\\# a', '\\# a'],
  ['paragraph starting with hashes alone', '\\##', '\\##'],
  ['paragraph starting with a hyphen', '\\-a', '\\-a'],
  ['paragraph starting with plus and space', '\\+ a', '\\+ a'],
  ['paragraph starting with ">"', '\\> a', '&gt; a'],
  ['list item text starting with a hyphen', '- \\- a', '- \\- a'],
  ['pipes in cells and in code in cells', '| a |\n|---|\n| b \\| c |\n| `d\\|e` |', '| a |\n| --- |\n| b \\| c |\n| `d\\|e` |'],
  // Tables
  ['alignment row', '| a | b | c | d |\n|:-|-:|:-:|-|\n| 1 | 2 | 3 | 4 |', '| a | b | c | d |\n| :-- | --: | :--: | --- |\n| 1 | 2 | 3 | 4 |'],
  ['widths line goes with its table', '<!-- vantrel-table-widths: 100, 1999 -->\n\n| a | b | c |\n|---|---|---|', '<!-- vantrel-table-widths: 100,1999, -->\n| a | b | c |\n| --- | --- | --- |'],
  ['invalid widths become empty positions', '<!-- vantrel-table-widths: 30,120,5 6 -->\n| a | b | c |\n|---|---|---|', '<!-- vantrel-table-widths: ,120, -->\n| a | b | c |\n| --- | --- | --- |'],
  ['all-invalid widths line stays a literal paragraph', '<!-- vantrel-table-widths: 0,, 3000 -->\n| a |\n|---|', '&lt;!-- vantrel-table-widths: 0,, 3000 --&gt;\n\n| a |\n| --- |'],
  ['widths separated by a paragraph are dropped', '<!-- vantrel-table-widths: 100 -->\n\npara\n\n| a |\n|---|', 'para\n\n| a |\n| --- |'],
  ['image in a cell', '| a |\n|---|\n| ![i](s) x |', '| a |\n| --- |\n| ![i](s) x |'],
];

describe('stored text after one load', () => {
  it.each(GOLDEN)('%s', (_name, input, stored) => {
    expect(store(input)).toBe(stored);
  });

  it.each(GOLDEN)('%s: the stored text is a fixed point', (_name, input) => {
    const stored = store(input);
    expect(store(stored)).toBe(stored);
    expect(codec.parse(stored).eq(codec.parse(store(stored)))).toBe(true);
  });
});

// Documents as typed or pasted in the editor, which Markdown text cannot produce directly.
const WRITTEN: [string, ReturnType<typeof doc>, string][] = [
  ['literal dollars are escaped', doc(p('$x$ costs $$5')), '\\$x\\$ costs \\$\\$5'],
  ['a paragraph of "$$" cannot open block math', doc(p('$$'), p('a'), p('$$')), '\\$\\$\n\na\n\n\\$\\$'],
  ['entity-like text is escaped', doc(p('&amp; &copy; &#169; & x')), '\\&amp; \\&copy; \\&#169; & x'],
  ['line-start escapes after a hard break', doc(p('a', br(), '# b', br(), '1. c', br(), '- d', br(), '===', br(), '+ e')),
    'a\\\n\\# b\\\n1\\. c\\\n\\- d\\\n\\===\\\n\\+ e'],
  ['a line after a break cannot make a table', doc(p('a|b', br(), ':-|:-', br(), '|-|')), 'a|b\\\n\\:-|:-\\\n\\|-|'],
  ['indentation after a break is dropped', doc(p('a', br(), '    b')), 'a\\\nb'],
  ['heading ending in " #"', doc(node('heading', { level: 2 }, 'C #')), '## C \\#'],
  ['heading of hashes only', doc(node('heading', { level: 1 }, '##')), '# #\\#'],
  ['line feeds inside inserted text', doc(p('a\n# b\n- c')), 'a # b - c'],
  ['empty heading', doc(node('heading', { level: 3 })), '###'],
  ['hard break in a heading becomes a space', doc(node('heading', { level: 1 }, 'a', br(), 'b')), '# a b'],
  ['adjacent bullet lists alternate markers',
    doc(node('bulletList', null, node('listItem', null, p('a'))), node('bulletList', null, node('listItem', null, p('b'))),
      node('taskList', null, node('taskItem', null, p('c')))),
    '- a\n\n\n+ b\n\n- [ ] c'],
  ['tight item with a second paragraph is written loose',
    doc(node('bulletList', { tight: true }, node('listItem', null, p('a'), p('b')))), '- a\n\n  b'],
  ['underline has no Markdown form', doc(p(text('u', 'underline'))), 'u'],
  ['whitespace moves outside delimiters', doc(p('a', text(' b ', 'bold'), 'c')), 'a **b** c'],
  ['punctuation moves outside delimiters', doc(p('a', text('.b.', 'bold'), 'c')), 'a.**b**.c'],
  ['a run of only whitespace loses its delimiters', doc(p('a', text(' ', 'italic'), 'b')), 'a b'],
  ['marks open together nest', doc(p(text('a', 'bold', 'italic'), text('b', 'bold'))), '***a*b**'],
  ['autolink needs text equal to the address', doc(p(text('x', ['link', { href: 'http://a.b' }]))), '[x](http://a.b)'],
  ['trailing hard breaks disappear', doc(p('a', br(), br())), 'a'],
  ['empty math is not written', doc(p('a', node('inlineMath', { latex: ' ' })), node('blockMath', { latex: '' })), 'a'],
  ['inline math with spaces at its ends is trimmed', doc(p(node('inlineMath', { latex: ' x ' }))), '$x$'],
  ['digit right after inline math', doc(p(node('inlineMath', { latex: 'x' }), '1')), '$x$&#49;'],
  ['backslash right before inline math', doc(p('a\\', node('inlineMath', { latex: 'x' }))), 'a&#92;$x$'],
  ['code ending in a line feed keeps it', doc(node('codeBlock', { language: 'js' }, 'a\n')), '```js\na\n\n```'],
  ['break inside a table cell is a space',
    doc(node('table', null, node('tableRow', null, node('tableHeader', null, p('a', br(), 'b'))))), '| a b |\n| --- |'],
  ['merged cells become a plain grid', doc(node('table', null,
    node('tableRow', null, node('tableHeader', { colspan: 2 }, p('a')), node('tableHeader', null, p('b'))),
    node('tableRow', null, node('tableCell', { rowspan: 2 }, p('c')), node('tableCell', null, p('d')), node('tableCell', null, p('e'))),
    node('tableRow', null, node('tableCell', null, p('f')), node('tableCell', null, p('g'))))),
  '| a |  | b |\n| --- | --- | --- |\n| c | d | e |\n|  | f | g |'],
  ['column widths: first valid per column, rounded', doc(node('table', null,
    node('tableRow', null, node('tableHeader', { colwidth: [39.6] }, p('a')), node('tableHeader', { colwidth: [1999.6] }, p('b'))),
    node('tableRow', null, node('tableCell', { colwidth: [120] }, p('c')), node('tableCell', { colwidth: [300] }, p('d'))))),
  '<!-- vantrel-table-widths: 120,2000 -->\n| a | b |\n| --- | --- |\n| c | d |'],
  ['code with spaces at its ends keeps them', doc(p(text(' a ', 'code'), ' ', text(' b', 'code'), ' ', text('  ', 'code'))), '`  a  ` ` b` `  `'],
  ['code inside a link and bold is written innermost', doc(p(text('c', 'code', 'bold', ['link', { href: 'u' }]))), '[**`c`**](u)'],
  ['empty paragraphs leave no trace', doc(p(), p('a'), p(), p(), p('b'), p(br())), 'a\n\nb'],
];

describe('writing typed documents', () => {
  it.each(WRITTEN)('%s', (_name, document, stored) => {
    expect(codec.serialize(document)).toBe(stored);
  });

  it.each(WRITTEN)('%s: reads back to a document that writes the same text', (_name, document) => {
    const stored = codec.serialize(document);
    const reread = codec.parse(stored);
    expect(codec.serialize(reread)).toBe(stored);
  });

  it('writes a list again by its place when an edit moves the lists before it', () => {
    const list = (type: string, text: string) => node(type, null, node('listItem', null, p(text)));
    const [first, second, ordered, later] = [list('bulletList', 'a'), list('bulletList', 'b'), list('orderedList', 'c'), list('orderedList', 'd')];
    expect(codec.serialize(doc(first, second, ordered, later))).toBe('- a\n\n\n+ b\n\n1. c\n\n\n1) d');
    // The same list nodes, now without the lists that stood before them.
    expect(codec.serialize(doc(second, later))).toBe('- b\n\n1. d');
    expect(codec.serialize(doc(p('x'), second, p('y'), later))).toBe('x\n\n- b\n\ny\n\n1. d');
    expect(codec.serialize(doc(first, second, ordered, later))).toBe('- a\n\n\n+ b\n\n1. c\n\n\n1) d');
  });

  it('keeps link and image addresses with spaces as addresses', () => {
    const typed = doc(p(text('x', ['link', { href: 'a b.html' }])), node('image', { src: 'my pic.png', alt: 'a' }));
    const stored = codec.serialize(typed);
    expect(stored).toBe('[x](<a b.html>)\n\n![a](<my pic.png>)');
    const reread = codec.parse(stored);
    expect(reread.child(0).child(0).marks[0].attrs.href).toBe('a%20b.html');
    expect(reread.child(1).attrs.src).toBe('my%20pic.png');
  });

  it('keeps typed text that looks like Markdown as text', () => {
    const typed = doc(p('$x$ & &amp;'), p('a', br(), '1. b'), node('heading', { level: 1 }, 'c #'),
      node('bulletList', null, node('listItem', null, p('d'))), node('bulletList', null, node('listItem', null, p('e'))));
    const reread = codec.parse(codec.serialize(typed));
    expect(reread.toJSON()).toEqual(typed.toJSON());
  });
});

describe('image before heading', () => {
  it.each([
    ['consecutive lines', '![a](b)\n# H', '![a](b)\n\n# H'],
    ['backslash line break', '![a](b)\\\n# H', '![a](b)\n\n# H'],
    ['blank lines with spaces', '![a](b)  \n \n\t\n## H', '![a](b)\n\n## H'],
    ['already one blank line', '![a](b)\n\n# H', '![a](b)\n\n# H'],
  ])('joins %s', (_name, input, joined) => {
    expect(joinImageBeforeHeading(input)).toBe(joined);
    expect(store(joined)).toBe(joined);
  });

  it.each([
    ['inside a fenced block', '```\n![a](b)\n# H\n```'],
    ['inside a tilde fence', '~~~md\n![a](b)\n\n\n# H\n~~~'],
    ['before indented code', '![a](b)\n\n    # not a heading'],
    ['before a literal "\\#" paragraph', '![a](b)\n\\# H'],
    ['image inside a line', 'x ![a](b)\n# H'],
    ['heading without text', '![a](b)\n#'],
  ])('leaves %s unchanged', (_name, input) => {
    expect(joinImageBeforeHeading(input)).toBe(input);
  });
});
