import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Editor } from '@tiptap/core';
import { afterAll, describe, expect, it } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { codecOf, getMarkdown } from '../../src/editor/markdown/bridge';
import { changedBlockRanges, replaceChangedBlocks } from '../../src/workspace/history/replaceChangedBlocks';
import { surfaceEditor, surfaceServices } from '../editor/surfaceHarness';

// One unmounted editor for the whole file, so both sides share a schema.
const parser = new Editor({ extensions: createEditorExtensions('', surfaceServices()) });
afterAll(() => parser.destroy());
const blocks = (markdown: string) => {
  const out: ProseMirrorNode[] = [];
  codecOf(parser).parse(markdown).forEach((block) => out.push(block));
  return out;
};

describe('changedBlockRanges', () => {
  it.each([
    ['nothing changed', 'a\n\nb\n\nc', 'a\n\nb\n\nc', []],
    ['one block edited', 'a\n\nb\n\nc', 'a\n\nB\n\nc', [{ oldFrom: 1, oldTo: 2, newFrom: 1, newTo: 2 }]],
    ['a block added', 'a\n\nc', 'a\n\nb\n\nc', [{ oldFrom: 1, oldTo: 1, newFrom: 1, newTo: 2 }]],
    ['a block removed', 'a\n\nb\n\nc', 'a\n\nc', [{ oldFrom: 1, oldTo: 2, newFrom: 1, newTo: 1 }]],
    ['only the marks changed', 'a\n\nb', 'a\n\n**b**', [{ oldFrom: 1, oldTo: 2, newFrom: 1, newTo: 2 }]],
    ['two far apart', 'a\n\nb\n\nc\n\nd\n\ne', 'A\n\nb\n\nc\n\nd\n\nE', [{ oldFrom: 0, oldTo: 1, newFrom: 0, newTo: 1 }, { oldFrom: 4, oldTo: 5, newFrom: 4, newTo: 5 }]],
    ['a paragraph turned into a heading', 'a\n\nb', 'a\n\n# b', [{ oldFrom: 1, oldTo: 2, newFrom: 1, newTo: 2 }]],
  ])('%s', (_, before, after, expected) => {
    expect(changedBlockRanges(blocks(before), blocks(after))).toEqual(expected);
  });
});

describe('replaceChangedBlocks', () => {
  it('gives the new body and keeps the blocks that did not change', () => {
    const editor = surfaceEditor('# Title\n\nkept one\n\n- old item\n\nkept two\n\n```\ncode\n```');
    const [title, keptOne, , keptTwo] = [0, 1, 2, 3].map((i) => editor.state.doc.child(i));
    const startOf = (index: number) => {
      let position = 0;
      for (let i = 0; i < index; i += 1) position += editor.state.doc.child(i).nodeSize;
      return position;
    };
    const [keptOneAt, keptTwoAt] = [startOf(1), startOf(3)];
    const body = '# Title\n\nkept one\n\n1. new item\n2. another\n\nkept two\n\nadded at the end';
    const moved = replaceChangedBlocks(editor, body);
    expect(getMarkdown(editor)).toBe(body);
    expect(editor.state.doc.child(0)).toBe(title);
    expect(editor.state.doc.child(1)).toBe(keptOne);
    expect(editor.state.doc.child(3)).toBe(keptTwo);
    // A kept block after a longer replacement is found at its new position.
    expect(startOf(3)).not.toBe(keptTwoAt);
    expect([moved.map(keptOneAt, 1), moved.map(keptTwoAt, 1)]).toEqual([startOf(1), startOf(3)]);
  });
});
