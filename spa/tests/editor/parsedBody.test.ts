import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { PARSED_BODY_VERSION, decodeParsedBody, encodeParsedBody } from '../../src/editor/markdown/parsedBody';
import { mixedMarkdown } from '../../../bench/markdown/corpus';
import { installedReadmes } from './installedReadmes';
import { codec } from './markdownCodec';

const SMALL_BODIES: Array<[string, string]> = [
  ['an empty body', ''],
  ['front matter', '---\ntitle: x\n---\n\n# Heading'],
  ['marks sharing text and a titled link', '***bold [link](https://example.com "t") and `code`*** plain ~~gone~~'],
  ['hard breaks and math', 'line  \nnext $a^2$ line\\\nlast\n\n$$\nx\n$$'],
  ['an image in a link before a heading', '[![alt](https://example.com/a.png "title")](https://example.com)\n# After'],
  ['tasks, nested lists and a quote', '- [x] done\n- [ ] open\n\n1. a\n   - b\n\n> q\n>\n> - in quote'],
  ['a table with widths and an escaped bar', '<!-- vantrel-table-widths: 120,,240 -->\n| a | b | c |\n| :-- | --: | --- |\n| 1 | 2 \\| 3 | `x` |'],
  ['code with a language and raw HTML', '```ts\nconst a = 1;\n```\n\n<div>raw</div>\n\n    indented'],
];

function expectRebuiltAsRead(markdown: string) {
  const parsed = codec.parse(markdown);
  const rebuilt = decodeParsedBody(codec.schema, encodeParsedBody(parsed));
  expect(rebuilt).not.toBeNull();
  expect(rebuilt!.toJSON()).toEqual(parsed.toJSON());
  expect(rebuilt!.eq(parsed)).toBe(true);
  expect(codec.serialize(rebuilt!)).toBe(codec.serialize(parsed));
}

describe('a parsed body written as plain data', () => {
  it.each(SMALL_BODIES)('builds the document the reader built: %s', (_name, markdown) => expectRebuiltAsRead(markdown));

  it('builds the 1 MB mixed body exactly as read', () => expectRebuiltAsRead(mixedMarkdown(1_000_000).text));

  it('builds every installed README exactly as read', () => {
    for (const path of installedReadmes()) expectRebuiltAsRead(readFileSync(path, 'utf8'));
  });

  it('is read as missing when written by another version', () => {
    const stored = JSON.parse(encodeParsedBody(codec.parse('text'))) as { version: string };
    expect(stored.version).toBe(PARSED_BODY_VERSION);
    stored.version = '1:an earlier build';
    expect(decodeParsedBody(codec.schema, JSON.stringify(stored))).toBeNull();
  });

  it('throws on a type the schema does not have', () => {
    const stored = JSON.parse(encodeParsedBody(codec.parse('text'))) as { nodeTypes: string[] };
    stored.nodeTypes[0] = 'constructor';
    expect(() => decodeParsedBody(codec.schema, JSON.stringify(stored))).toThrow(RangeError);
  });
});
