import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { MarkdownDocumentBuilder } from '../../src/editor/markdown/documentBuilder';
import { createDocumentMarkdownIt } from '../../src/editor/markdown/parser';
import { mixedMarkdown } from '../../../bench/markdown/corpus';
import { codec } from './markdownCodec';

const builder = new MarkdownDocumentBuilder(codec.schema, createDocumentMarkdownIt());

function readmes(): string[] {
  const root = join(__dirname, '../../node_modules');
  const found: string[] = [];
  const visit = (dir: string, depth: number) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (/^readme\.md$/i.test(name)) found.push(path);
      else if (depth < 2 && !name.startsWith('.') && statSync(path).isDirectory()) visit(path, depth + 1);
    }
  };
  visit(root, 0);
  return found.sort();
}

/** Every string literal of the editor's test suites: the bodies their tables load. */
function suiteLiterals(): string[] {
  const dir = __dirname;
  const found = new Set<string>();
  for (const name of readdirSync(dir)) {
    if (!name.endsWith('.ts')) continue;
    const source = readFileSync(join(dir, name), 'utf8');
    for (const match of source.matchAll(/'(?:[^'\\\n]|\\.)*'/g)) {
      try {
        found.add(new Function(`return ${match[0]}`)() as string);
      } catch {
        // Not a plain literal.
      }
    }
  }
  return [...found];
}

const markdownIt = createDocumentMarkdownIt();
const SKIPPED_BEFORE_IMAGE = new Set(['link_open', 'link_close', 'em_open', 'em_close', 'strong_open', 'strong_close', 's_open', 's_close', 'softbreak']);

/**
 * Whether an item's first line opens no paragraph before an image or a block: it holds only
 * markup without text ("- [](u)![i](s)", "- [](u)" over indented code). The HTML reading put
 * what follows after the list, out of the item; the builder keeps it in the item.
 */
function itemOpensWithoutParagraph(body: string): boolean {
  const tokens = markdownIt.parse(body, { frontMatter: true });
  return tokens.some((token, index) => {
    if (token.type !== 'list_item_open' || tokens[index + 2]?.type !== 'inline') return false;
    const children = tokens[index + 2].children!;
    const first = children.find((child) => !SKIPPED_BEFORE_IMAGE.has(child.type) && !(child.type === 'text' && child.content.trim() === ''));
    if (first) return first.type === 'image';
    return children.length > 0 && tokens[index + 4]?.type !== 'list_item_close';
  });
}

function expectSame(body: string, label: string) {
  if (itemOpensWithoutParagraph(body)) {
    builder.parse(body).check();
    return;
  }
  const built = builder.parse(body);
  const read = codec.parse(body);
  if (!built.eq(read)) {
    expect({ label, body, built: built.toJSON() }).toEqual({ label, body, built: read.toJSON() });
  }
}

const LINE_PARTS = ['- ', '* ', '1. ', '2) ', '> ', '# ', '## ', '    ', '  ', '```', '~~~', '$$', '| a | b |', '|---|---|', '---', '***', '[ ] ', '[x] ',
  '<!-- vantrel-table-widths: 120 -->', 'text', 'x_y', '*em*', '**strong**', '`code`', '$x$', '[l](u)', '![i](s)', '[![i](s)](u)', '**`c`**', '[`c`](u)', '` a `', 'k: v', '\\', '&amp;', '<b>', ' www.a.com ', '_', '==',
  '`a `', ' ', '&#32;', '![j](javascript:x)', '[ ![i](s) ](u)', '[](u)', '\\\\', '  \n', '$$x$$', '**a ![i](s) b**',
  '~~s~~', '&nbsp;', '\u00a0', 'https://x.y', 'a@b.co', '[x](javascript:y)', '[t](u "123")', '![a](s "true")', '![](data:image/png,x)', '- [ ]', '```js x', '| `a ` |', '\t', '[![i](s)]()'];

describe('the token builder against the HTML reading', () => {
  it('gives the same document for every suite body, the mixed corpus and every installed README', () => {
    for (const body of suiteLiterals()) expectSame(body, 'suite');
    expectSame(mixedMarkdown(200_000).text, 'mixed corpus');
    for (const file of readmes()) expectSame(readFileSync(file, 'utf8'), file);
  }, 300_000);

  it('gives the same document for bodies of arbitrary Markdown lines', () => {
    const line = fc.array(fc.constantFrom(...LINE_PARTS), { minLength: 0, maxLength: 5 }).map((parts) => parts.join(''));
    const body = fc.array(line, { minLength: 1, maxLength: 8 }).map((lines) => lines.join('\n'));
    fc.assert(fc.property(body, (text) => expectSame(text, 'generated')), { numRuns: Number(process.env.ROUND_TRIP_RUNS ?? 3000) });
  }, 300_000);
});
