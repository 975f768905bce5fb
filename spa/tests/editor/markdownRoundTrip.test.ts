import fc from 'fast-check';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { describe, expect, it } from 'vitest';
import { codec, doc, node, p, text } from './markdownCodec';

const schema = codec.schema;

// Characters that Markdown gives a meaning to, mixed with plain ones.
const CHARS = ['a', 'b', 'x', '1', '2', 'é', '中', '*', '_', '~', '`', '[', ']', '\\', '$', '&', ';', '#', '<', '>', '-', '+', '.', '=', '|', '!', '(', ')', ':', '"', "'"];
const word = fc.array(fc.constantFrom(...CHARS), { minLength: 1, maxLength: 4 }).map((chars) => chars.join(''));

const markSet = fc.subarray(['bold', 'italic', 'strike', 'underline', 'code', 'link'] as const, { maxLength: 3 }).map((names) =>
  names.map((name) => (name === 'link' ? schema.marks.link.create({ href: 'https://example.com/p' }) : schema.marks[name].create())),
);

type Piece = { kind: 'word'; value: string; marks: ReturnType<typeof schema.marks.bold.create>[] } | { kind: 'space' } | { kind: 'break' } | { kind: 'math'; latex: string };

const latex = fc.array(fc.constantFrom('x', 'y', '^', '2', '+', '{', '}', ' '), { minLength: 1, maxLength: 6 })
  .map((chars) => chars.join('').trim())
  .filter((value) => value !== '');

const piece: fc.Arbitrary<Piece> = fc.oneof(
  {
    weight: 6,
    arbitrary: fc.record({ kind: fc.constant('word' as const), value: word, marks: markSet })
      // Linked code holding "]" has no Markdown form at the start of a paragraph: "[`]:`](u)"
      // reads as a link reference definition, which CommonMark tries first.
      .filter(({ value, marks }) => !(value.includes(']') && marks.some((m) => m.type.name === 'code') && marks.some((m) => m.type.name === 'link'))),
  },
  { weight: 3, arbitrary: fc.constant({ kind: 'space' as const }) },
  { weight: 1, arbitrary: fc.constant({ kind: 'break' as const }) },
  { weight: 1, arbitrary: latex.map((value) => ({ kind: 'math' as const, latex: value })) },
);

/**
 * Inline content as the editor holds it after typing: single spaces, none at line ends.
 * Formatting changes between words: CommonMark cannot always read a mark boundary inside
 * a word ("***a*a*a***"), so such text settles only after its first reload.
 */
function inline(pieces: Piece[], allowBreaks: boolean): ProseMirrorNode[] {
  const out: ProseMirrorNode[] = [];
  let previous: Piece['kind'] | null = null;
  for (const item of pieces) {
    if (item.kind === 'word' && previous === 'word') {
      out.push(schema.text(' '));
      previous = 'space';
    }
    if (item.kind === 'space' && (previous === null || previous === 'space' || previous === 'break')) continue;
    if (item.kind === 'break' && (!allowBreaks || previous === null || previous === 'space' || previous === 'break')) continue;
    if (item.kind === 'word') out.push(text(item.value).mark(item.marks));
    else if (item.kind === 'space') out.push(schema.text(' '));
    else if (item.kind === 'break') out.push(node('hardBreak', null));
    else out.push(node('inlineMath', { latex: item.latex }));
    previous = item.kind;
  }
  while (out.length > 0 && (out[out.length - 1].isText ? out[out.length - 1].text === ' ' : out[out.length - 1].type.name === 'hardBreak')) out.pop();
  return out;
}

const paragraph = fc.array(piece, { minLength: 1, maxLength: 8 }).map((pieces) => p(...inline(pieces, true)));
const heading = fc.tuple(fc.integer({ min: 1, max: 6 }), fc.array(piece, { minLength: 1, maxLength: 5 }))
  .map(([level, pieces]) => node('heading', { level }, ...inline(pieces, false)));
const codeText = fc.array(fc.constantFrom('a', ' ', '`', '\n', '*', '<', '$', '\\', '#'), { maxLength: 12 }).map((chars) => chars.join(''));
const codeBlock = fc.tuple(fc.constantFrom('plaintext', 'js', 'python'), codeText)
  .map(([language, code]) => node('codeBlock', { language }, ...(code === '' ? [] : [code])));
const image = fc.record({
  alt: fc.constantFrom('', 'a', 'a [b]', 'x*y'),
  src: fc.constantFrom('a.png', 'u/p(1).png', 'https://x.y/i.png'),
  title: fc.constantFrom(null, 't', 'say "hi"'),
  linkHref: fc.constantFrom(null, null, 'https://ci.test/b?x=(1)', 'docs/a.md'),
  linkTitle: fc.constantFrom(null, 'go'),
}).map(({ linkTitle, ...attrs }) => node('image', { ...attrs, linkTitle: attrs.linkHref ? linkTitle : null }));
const leafBlock = fc.oneof(
  codeBlock,
  image,
  fc.constant(node('horizontalRule', null)),
  latex.map((value) => node('blockMath', { latex: value })),
);

const cell = fc.array(piece, { minLength: 1, maxLength: 4 }).map((pieces) => p(...inline(pieces, true)));
const table = fc.tuple(fc.integer({ min: 1, max: 3 }), fc.integer({ min: 1, max: 3 })).chain(([rows, columns]) =>
  fc.tuple(
    fc.array(fc.array(cell, { minLength: columns, maxLength: columns }), { minLength: rows, maxLength: rows }),
    fc.array(fc.constantFrom(null, 'left', 'center', 'right'), { minLength: columns, maxLength: columns }),
    fc.array(fc.constantFrom(null, 96, 240.4, 2000), { minLength: columns, maxLength: columns }),
  ).map(([grid, aligns, widths]) =>
    node('table', null, ...grid.map((cells, row) => node('tableRow', null, ...cells.map((content, column) =>
      node(row === 0 ? 'tableHeader' : 'tableCell', { align: aligns[column], colwidth: widths[column] === null ? null : [widths[column]] }, content))))),
  ),
);

const { block } = fc.letrec<{ block: ProseMirrorNode; list: ProseMirrorNode; quote: ProseMirrorNode }>((tie) => ({
  block: fc.oneof(
    { depthSize: 'small', withCrossShrink: true },
    { weight: 5, arbitrary: paragraph },
    { weight: 2, arbitrary: heading },
    { weight: 2, arbitrary: leafBlock },
    { weight: 1, arbitrary: table },
    { weight: 2, arbitrary: tie('list') },
    { weight: 1, arbitrary: tie('quote') },
  ),
  list: fc.tuple(
    fc.constantFrom('bulletList', 'orderedList', 'taskList'),
    fc.boolean(),
    fc.integer({ min: 0, max: 12 }),
    fc.array(fc.tuple(paragraph, fc.option(fc.oneof(tie('list'), leafBlock, tie('quote')), { nil: undefined }), fc.boolean()), { minLength: 1, maxLength: 3 }),
  ).map(([type, tight, start, items]) => {
    const itemType = type === 'taskList' ? 'taskItem' : 'listItem';
    const attrs = type === 'taskList' ? null : type === 'orderedList' ? { tight, start } : { tight };
    return node(type, attrs, ...items.map(([first, nested, checked]) =>
      node(itemType, itemType === 'taskItem' ? { checked } : null, first, ...(nested ? [nested] : []))));
  }),
  quote: fc.array(tie('block'), { minLength: 1, maxLength: 3 }).map((blocks) => node('blockquote', null, ...blocks)),
}));

const frontMatter = fc
  .array(fc.constantFrom('title: A', 'tags:', '  - x', '- y', '', 'empty:', 'url: https://a.b/*c*'), { maxLength: 4 })
  .map((lines) => ['key: v', ...lines].join('\n'))
  .map((source) => node('frontMatter', { source }));
const documents = fc
  .tuple(fc.option(frontMatter, { nil: undefined }), fc.array(block, { minLength: 1, maxLength: 6 }))
  .map(([head, blocks]) => doc(...(head ? [head] : []), ...blocks));

describe('written bodies read back as what was written', () => {
  it('write, read and write again gives the same text and the same document', () => {
    fc.assert(
      fc.property(documents, (document) => {
        const stored = codec.serialize(document);
        const reread = codec.parse(stored);
        const again = codec.serialize(reread);
        expect(again).toBe(stored);
        expect(codec.parse(again).toJSON()).toEqual(reread.toJSON());
      }),
      { numRuns: Number(process.env.ROUND_TRIP_RUNS ?? 300) },
    );
  }, 120_000);
});

// Bodies as found in imported files: arbitrary lines of Markdown syntax. A bare address
// runs up to a space here: the address finder reads "www.a.com~~~" as no address at all
// but "www.a.com\~" (as written back) as one, so such text becomes a link one save later.
const LINE_PARTS = ['- ', '* ', '1. ', '2) ', '> ', '# ', '## ', '    ', '  ', '```', '~~~', '$$', '| a | b |', '|---|---|', '---', '***', '[ ] ', '[x] ',
  '<!-- vantrel-table-widths: 120 -->', 'text', 'x_y', '*em*', '**strong**', '`code`', '$x$', '[l](u)', '![i](s)', '[![i](s)](u)', '**`c`**', '[`c`](u)', '` a `', 'k: v', '\\', '&amp;', '<b>', ' www.a.com ', '_', '=='];
const markdownLine = fc.array(fc.constantFrom(...LINE_PARTS), { minLength: 0, maxLength: 4 }).map((parts) => parts.join(''));
// A fence whose language holds "|" is read as a table header when a "---" line follows,
// so no language can be written that way; such fences are left out.
const markdownBody = fc
  .array(markdownLine, { minLength: 1, maxLength: 8 })
  .filter((lines) => !lines.some((line) => /^(`{3}|~{3}).*\|/.test(line)))
  .map((lines) => lines.join('\n'));

describe('imported bodies settle after one load', () => {
  it('a stored body is stored again unchanged', () => {
    fc.assert(
      fc.property(markdownBody, (body) => {
        const stored = codec.serialize(codec.parse(body));
        const reread = codec.parse(stored);
        expect(codec.serialize(reread)).toBe(stored);
      }),
      { numRuns: Number(process.env.ROUND_TRIP_RUNS ?? 300) },
    );
  }, 120_000);
});
