import type MarkdownIt from 'markdown-it';
import { describe, expect, it } from 'vitest';
import { markdownMath } from '../../src/editor/markdown/markdownMath';
import { tableWidths } from '../../src/editor/markdown/tableWidths';
import { taskLists } from '../../src/editor/markdown/taskLists';
import { codec, store } from './markdownCodec';

type Ruled = { __rules__: unknown[] };

function ruleCounts(md: MarkdownIt): number[] {
  return [md.core.ruler, md.block.ruler, md.inline.ruler].map((ruler) => (ruler as unknown as Ruled).__rules__.length);
}

describe('parser set-up', () => {
  it('adds its rules once however often set-ups run or bodies are parsed', () => {
    const md = (codec.parser as unknown as { md: MarkdownIt }).md;
    const before = ruleCounts(md);
    for (let i = 0; i < 100; i++) {
      markdownMath(md);
      tableWidths(md);
      taskLists(md);
      codec.parse('a $x$\n\n- [ ] b');
    }
    expect(ruleCounts(md)).toEqual(before);
  });
});

describe('reading', () => {
  it('keeps raw HTML as text and never as elements', () => {
    const parsed = codec.parse('<img src=x onerror=alert(1)> <script>bad()</script>');
    expect(parsed.childCount).toBe(1);
    expect(parsed.firstChild?.textContent).toBe('<img src=x onerror=alert(1)> <script>bad()</script>');
  });

  it('drops images with data URLs and links with refused schemes', () => {
    const parsed = codec.parse('![a](data:image/png;base64,AAAA)\n\n[b](javascript:alert(1)) [c](vbscript:x)');
    const types: string[] = [];
    parsed.descendants((node) => {
      types.push(node.type.name, ...node.marks.map((mark) => mark.type.name));
    });
    expect(types).not.toContain('image');
    expect(types).not.toContain('link');
  });

  it('reads tight and loose lists', () => {
    const tight = codec.parse('- a\n- b').firstChild!;
    const loose = codec.parse('- a\n\n- b').firstChild!;
    expect([tight.attrs.tight, loose.attrs.tight]).toEqual([true, false]);
  });

  it('splits a paragraph around an image inside a link', () => {
    expect(store('x [![i](s) y](u) z')).toBe('x\n\n![i](s)\n\n[y](u) z');
  });
});
