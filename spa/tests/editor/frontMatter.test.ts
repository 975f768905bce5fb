import { describe, expect, it } from 'vitest';
import { codec, store } from './markdownCodec';

// Each row: a body as imported, and whether it opens with front matter kept verbatim.
const KEPT: [string, string, string][] = [
  ['simple keys', '---\ntitle: A\nauthor: B\n---\n# Heading\n\ntext', '---\ntitle: A\nauthor: B\n---\n\n# Heading\n\ntext'],
  ['lists and nested keys', '---\ntags:\n  - a\n  - "b c"\nmeta:\n  draft: true\n---\n\ntext', '---\ntags:\n  - a\n  - "b c"\nmeta:\n  draft: true\n---\n\ntext'],
  ['unindented list items and empty values', '---\ntitle:\ntags:\n- x\n\ndate: 2024-01-02\n---', '---\ntitle:\ntags:\n- x\n\ndate: 2024-01-02\n---'],
  ['Markdown-looking values stay as written', '---\ntitle: *not* <em>\nurl: https://a.b/_c_\n---\nbody', '---\ntitle: *not* <em>\nurl: https://a.b/_c_\n---\n\nbody'],
  ['CRLF line endings', '---\r\ntitle: A\r\n---\r\ntext', '---\ntitle: A\n---\n\ntext'],
];

const NOT_FRONT_MATTER: [string, string, string][] = [
  ['a rule, text, a rule', '---\ntext\n---', '---\n\n## text'],
  ['a block not at the start', 'intro\n\n---\ntitle: A\n---', 'intro\n\n---\n\n## title: A'],
  ['prose between the fences', '---\ntitle: A\nSome prose.\n---', '---\n\n## title: A Some prose.'],
  ['no key at all', '---\n- a\n---', '---\n\n- a\n\n---'],
  ['no closing fence', '---\ntitle: A', '---\n\ntitle: A'],
  ['an indented opening fence', ' ---\ntitle: A\n---', '---\n\n## title: A'],
];

describe('front matter', () => {
  it.each(KEPT)('keeps %s verbatim as its own block', (_name, body, stored) => {
    const parsed = codec.parse(body);
    expect(parsed.firstChild!.type.name).toBe('frontMatter');
    expect(store(body)).toBe(stored);
    expect(store(stored)).toBe(stored);
  });

  it.each(NOT_FRONT_MATTER)('reads %s as before', (_name, body, stored) => {
    const parsed = codec.parse(body);
    let found = false;
    parsed.descendants((node) => {
      found ||= node.type.name === 'frontMatter';
    });
    expect(found).toBe(false);
    expect(store(body)).toBe(stored);
    expect(store(stored)).toBe(stored);
  });

  it('is not read from text pasted into a body', () => {
    const content = codec.parser.parseFragment('---\ntitle: A\n---');
    expect(content.firstChild!.type.name).toBe('horizontalRule');
  });

  it('can only open a document', () => {
    const { nodes } = codec.schema;
    const block = nodes.frontMatter.create({ source: 'a: b' });
    expect(nodes.doc.validContent(nodes.doc.createAndFill()!.content.addToStart(block))).toBe(true);
    expect(nodes.doc.validContent(nodes.doc.createAndFill()!.content.addToEnd(block))).toBe(false);
  });
});
