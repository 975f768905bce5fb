import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { mixedMarkdown } from '../../../bench/markdown/corpus';
import { codec } from './markdownCodec';

// What the loaded document holds where Markdown and the editor's blocks differ: images are
// blocks, white space collapses as in HTML, inline code keeps its spaces.
const LOADED: [string, string, string][] = [
  ['an image splits its paragraph', 'x ![i](s) y', 'doc(paragraph("x"), image, paragraph("y"))'],
  ['an image ends its heading', '# a ![i](s) b', 'doc(heading("a"), image, paragraph(" b"))'],
  ['an image in a tight item', '- a ![i](s) b', 'doc(bulletList(listItem(paragraph("a"), image, paragraph(" b"))))'],
  ['an image in a cell', '| ![i](s) y |\n|---|', 'doc(table(tableRow(tableHeader(image, paragraph(" y")))))'],
  ['items holding only images stay tight', '- ![i](s)\n\n- ![j](t)', 'doc(bulletList(listItem(paragraph, image), listItem(paragraph, image)))'],
  ['an image after markup without text stays in its item', '- [](u)![i](s)', 'doc(bulletList(listItem(paragraph, image)))'],
  ['an image opening a task stays in it', '- [ ] ![i](s)', 'doc(taskList(taskItem(paragraph, image)))'],
  ['white space collapses', 'a  \t b\n c', 'doc(paragraph("a b c"))'],
  ['code keeps the space before text', '`a ` b', 'doc(paragraph(code("a "), " b"))'],
  ['code keeps the space ending a block', 'x `a `', 'doc(paragraph("x ", code("a ")))'],
  ['code keeps the space before math', '`a `$x$', 'doc(paragraph(code("a "), inlineMath))'],
  ['code keeps the space before a nested list', '- `a `\n  - b', 'doc(bulletList(listItem(paragraph(code("a ")), bulletList(listItem(paragraph("b"))))))'],
  ['a mixed list splits into a task list and a bullet list', '- [ ] a\n- b', 'doc(taskList(taskItem(paragraph("a"))), bulletList(listItem(paragraph("b"))))'],
];

describe('loading a body', () => {
  it.each(LOADED)('%s', (_name, body, loaded) => {
    expect(codec.parse(body).toString()).toBe(loaded);
  });

  it('keeps what HTML gives as attributes: a linked image, list starts and tightness, alignment and widths', () => {
    const doc = codec.parse('[ ![i](s "t") ](u "lt")\n\n3. a\n\n   b\n\n<!-- vantrel-table-widths: 120,5 -->\n| a | b |\n|:-:|--|\n\n- a\n- b');
    const [image, list, table, tight] = doc.children;
    expect(image.attrs).toMatchObject({ src: 's', alt: 'i', title: 't', linkHref: 'u', linkTitle: 'lt' });
    expect(list.attrs).toMatchObject({ start: 3, tight: false });
    expect(table.firstChild!.children.map((cell) => cell.attrs)).toMatchObject([{ align: 'center', colwidth: [120] }, { align: null, colwidth: null }]);
    expect(tight.attrs.tight).toBe(true);
  });

  it('keeps a front matter block as written, blank first line included', () => {
    expect(codec.parse('---\n\ntitle: A\n---\nx').firstChild!.attrs.source).toBe('\ntitle: A');
  });

  it('reads the benchmark body into the same document as ever', () => {
    // The digest of the document's JSON as the reader built it before its reading was made
    // cheaper; a deliberate change to what is read updates it.
    const json = JSON.stringify(codec.parse(mixedMarkdown(1_000_000).text).toJSON());
    expect(createHash('sha256').update(json).digest('hex')).toBe('244a8983f320c4913dc3b78aee5fca0c15313c5d976413c06bf25a88fb010138');
  });
});
