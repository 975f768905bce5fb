import { Decoration, DecorationSet, type DecorationSource } from '@tiptap/pm/view';
import { afterEach, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { decorationSetOfBlocks, placedBlockSets, topLevelDecorationSet } from '../../src/editor/views/blockDecorations';
import { surfaceEditor } from './surfaceHarness';

let editor: Editor;
afterEach(() => editor?.destroy());

const listed = (set: DecorationSource) => (set as DecorationSet).find().map((decoration) => `${decoration.from}-${decoration.to}:${decoration.spec.name}`).sort();

it('builds the same set as the framework, at every depth, and maps it the same way through an edit', () => {
  editor = surfaceEditor('one two\n\n- item a\n  - nested b\n\n> quoted c\n\n| d | e |\n|---|---|\n| f | g |\n\n---\n\nlast h');
  const { doc } = editor.state;
  // A decoration over the last character of every text block.
  const decorations: Decoration[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock || node.content.size === 0) return true;
    const end = pos + 1 + node.content.size;
    decorations.push(Decoration.inline(end - 1, end, { class: 'x' }, { name: node.textContent }));
    return false;
  });
  const expected = DecorationSet.create(doc, [...decorations]);
  const built = decorationSetOfBlocks(
    placedBlockSets(doc, (block, pos) => {
      const start = pos + 1;
      const own = decorations
        .filter((decoration) => decoration.from > pos && decoration.to < pos + block.nodeSize)
        .map((decoration) => Decoration.inline(decoration.from - start, decoration.to - start, { class: 'x' }, decoration.spec));
      return own.length > 0 ? DecorationSet.create(block, own) : null;
    }),
  );
  expect(listed(built)).toEqual(listed(expected));
  expect(listed(built)).toHaveLength(9);
  expect(listed(built.forChild(0, doc.child(0)))).toEqual(listed(expected.forChild(0, doc.child(0))));

  const tr = editor.state.tr.insertText('more ', 1);
  expect(listed(built.map(tr.mapping, tr.doc))).toEqual(listed(expected.map(tr.mapping, tr.doc)));
});

it('files node decorations of top-level blocks as the framework does, and gives no block a share of them', () => {
  editor = surfaceEditor('one\n\n- item a\n\n> quoted c\n\n---\n\nlast h');
  const { doc } = editor.state;
  const decorations: Decoration[] = [];
  doc.forEach((block, pos, index) => decorations.push(Decoration.node(pos, pos + block.nodeSize, { class: 'x' }, { name: `block ${index}` })));
  const expected = DecorationSet.create(doc, [...decorations]);
  const built = topLevelDecorationSet(decorations);
  expect(listed(built)).toEqual(listed(expected));
  doc.forEach((block, pos) => {
    expect(listed(built.forChild(pos, block))).toEqual([]);
    expect(listed(expected.forChild(pos, block))).toEqual([]);
  });
  const tr = editor.state.tr.insertText('more ', 1);
  expect(listed(built.map(tr.mapping, tr.doc))).toEqual(listed(expected.map(tr.mapping, tr.doc)));
});
