import { readFileSync } from 'node:fs';
import MarkdownIt from 'markdown-it';
import StateBlock from 'markdown-it/lib/rules_block/state_block.mjs';
import normalize from 'markdown-it/lib/rules_core/normalize.mjs';
import { describe, expect, it } from 'vitest';
import { mixedMarkdown } from '../../../bench/markdown/corpus';
import { createDocumentMarkdownIt } from '../../src/editor/markdown/parser';
import { installedReadmes } from './installedReadmes';

/**
 * The dialect's parser with its shortcuts taken out: the parser's own normalising of every
 * body and reading of block lines, every block's text through the inline parser, every text
 * through the linkifier, every link address through the parser's normalising.
 */
function parserWithoutShortcuts(): MarkdownIt {
  const md = createDocumentMarkdownIt();
  md.block.State = StateBlock;
  md.core.ruler.at('normalize', normalize);
  md.normalizeLink = new MarkdownIt().normalizeLink;
  const linkifier = Object.getPrototypeOf(md.linkify) as typeof md.linkify;
  md.linkify.pretest = linkifier.pretest;
  md.linkify.test = linkifier.test;
  md.core.ruler.at('inline', (state) => {
    for (const token of state.tokens) if (token.type === 'inline') state.md.inline.parse(token.content, state.md, state.env, token.children!);
  });
  return md;
}

describe("the parser's shortcuts", () => {
  it("give exactly the tokens of the parser's own line reading, full inline pass and linkifier", () => {
    const md = createDocumentMarkdownIt();
    const reference = parserWithoutShortcuts();
    const bodies = [
      mixedMarkdown(100_000).text,
      'Plain words only\n\n# Plain heading\n\n- plain item\n\n| a | b |\n| - | - |\n| plain | cell |',
      'www.Example.com, WWW.EXAMPLE.ORG/path, example.com, sub.example.net and 127.0.0.1',
      'Mail a@b.co, mailto:c@d.io, http\\://escaped.example.com, //example.com and ftp://files.example.com',
      '[a](https://Example.com/a_b-c.d~e/?q=1&r=2#top) [b](http://xn--bcher-kva.example/) [c](https://ex.com/a%20b) <https://ex.com/x>',
      // Lines of blocks that are indented, quoted, lazily continued or tab-indented.
      'one\ntwo\r\nthree\n\n    code\n\t\ttabbed code\n  \tmixed\n\nSetext\nheading\n===',
      '> quoted\nlazy line\n> > nested\n>\n>     quoted code\n\n>\tquoted tab',
      '- item\n  continued\n\n  second paragraph\n\n      item code\n\n  ```js\n  \tfenced\n   x\n  ```\n\n1.\titem after a tab\n\t- nested\n\t  text',
      '- x\n\n  ```\n\tcode behind a tab\n  ```\n\n1. a\n\n\t\tcode behind two tabs\n\n   ~~~\n   indented fence\n     deeper\n  less\n   ~~~\n\n- > quote in item\n  > more\n\n| a |\n| - |\n| b |\nafter table',
      // Line endings and NUL characters that normalising changes.
      'carriage\rreturn\r\n\r\n# heading\r\n\r\n- item\r  lazy\r\n```\r\ncode\r\n```',
      'a NUL\0 in text\n\n`code\0`',
      '',
      ...installedReadmes().map((path) => readFileSync(path, 'utf8')),
    ];
    for (const body of bodies) {
      const env = { frontMatter: true };
      expect(JSON.stringify(md.parse(body, { ...env })), body.slice(0, 60)).toBe(JSON.stringify(reference.parse(body, { ...env })));
    }
  });

  it('leave every link address as the parser normalises it', () => {
    const normalizeLink = new MarkdownIt().normalizeLink;
    const md = createDocumentMarkdownIt();
    const addresses = [
      'https://example.com',
      'https://example.com/',
      'http://Example.COM/Path/To_File-1.2~x',
      'https://example.com?x=1&y=2',
      'https://example.com/a#frag#more?no',
      'https://a-b.c-d.example/',
      'https://bücher.example/',
      'https://example.com/café',
      'https://example.com/a b',
      'https://example.com/%7e',
      'https://example.com/%zz',
      'https://example.com:8080/x',
      'https://user@example.com/',
      'https://[::1]/x',
      'https://example..com/',
      'https://-.example/',
      `https://${'a'.repeat(64)}.example/`,
      `https://${'a'.repeat(60)}.${'b'.repeat(60)}.${'c'.repeat(60)}.${'d'.repeat(60)}.${'e'.repeat(60)}.example/`,
      `https://example.com/${'p'.repeat(260)}`,
      'HTTPS://example.com/',
      'https://example.com/"quoted"',
      "https://example.com/it's",
      'mailto:a@example.com',
      '//example.com/x',
    ];
    for (const address of addresses) expect(md.normalizeLink(address), address).toBe(normalizeLink(address));
  });
});
