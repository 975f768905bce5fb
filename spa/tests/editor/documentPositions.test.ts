import fc from 'fast-check';
import { Schema, type Node as ProseMirrorNode } from '@tiptap/pm/model';
import { EditorState } from '@tiptap/pm/state';
import { expect, it } from 'vitest';

// Positions in a long document's top level are found by a search over where each block
// starts, kept per fragment and carried through edits; these tests hold that to a plain walk
// over the blocks.

const schema = new Schema({
  nodes: {
    doc: { content: 'block+' },
    paragraph: { group: 'block', content: 'text*', toDOM: () => ['p', 0] },
    quote: { group: 'block', content: 'paragraph+', toDOM: () => ['blockquote', 0] },
    text: {},
  },
});

/** The framework's own lookup of a position among a fragment's children, under resolve and nodeAt. */
type IndexedFragment = { findIndex(pos: number): { index: number; offset: number } };

function body(count: number): ProseMirrorNode {
  const blocks: ProseMirrorNode[] = [];
  for (let i = 0; i < count; i++) {
    const text = 'x'.repeat(1 + ((i * 7) % 13));
    blocks.push(i % 9 === 4 ? schema.node('quote', null, [schema.node('paragraph', null, [schema.text(text)])]) : schema.node('paragraph', null, [schema.text(text)]));
  }
  return schema.node('doc', null, blocks);
}

/** The index and start of the top-level block at `pos`, found by adding up sizes from the first block. */
function walked(doc: ProseMirrorNode, pos: number): { index: number; offset: number } {
  let offset = 0;
  for (let index = 0; index < doc.childCount; index++) {
    const end = offset + doc.child(index).nodeSize;
    if (end >= pos) return end === pos ? { index: index + 1, offset: end } : { index, offset };
    offset = end;
  }
  return { index: doc.childCount, offset };
}

function blocksBetween(doc: ProseMirrorNode, from: number, to: number): number[] {
  const seen: number[] = [];
  doc.nodesBetween(from, to, (_node, pos) => {
    seen.push(pos);
    return false;
  });
  return seen;
}

function walkedBlocksBetween(doc: ProseMirrorNode, from: number, to: number): number[] {
  const seen: number[] = [];
  let pos = 0;
  for (let index = 0; index < doc.childCount && pos < to; index++) {
    const end = pos + doc.child(index).nodeSize;
    if (end > from) seen.push(pos);
    pos = end;
  }
  return seen;
}

it('finds every top-level position as a walk over the blocks does, through edits', () => {
  fc.assert(
    fc.property(
      fc.array(fc.record({ kind: fc.constantFrom('type', 'delete', 'insert', 'join'), at: fc.double({ min: 0, max: 0.999, noNaN: true }) }), { maxLength: 12 }),
      (edits) => {
        let state = EditorState.create({ doc: body(150) });
        for (const { kind, at } of edits) {
          const { doc, tr } = state;
          const pos = Math.floor(at * doc.content.size);
          const { index, offset } = walked(doc, pos);
          const block = Math.min(index, doc.childCount - 1);
          const start = index === block ? offset : offset - doc.child(block).nodeSize;
          if (kind === 'type') tr.insertText('yy', start + 1 + (doc.child(block).isTextblock ? 0 : 1));
          else if (kind === 'delete' && doc.childCount > 1) tr.delete(start, start + doc.child(block).nodeSize);
          else if (kind === 'insert') tr.insert(start, schema.node('paragraph', null, [schema.text('new')]));
          else if (kind === 'join' && block > 0 && doc.child(block).isTextblock && doc.child(block - 1).isTextblock) tr.join(start);
          state = state.apply(tr);
          const next = state.doc;
          for (let probe = 0; probe <= next.content.size; probe += 3) {
            const expected = walked(next, probe);
            const { index: foundIndex, offset: foundOffset } = (next.content as unknown as IndexedFragment).findIndex(probe);
            expect({ index: foundIndex, offset: foundOffset }).toEqual(expected);
            expect(next.resolve(probe).index(0)).toBe(Math.min(expected.index, next.childCount));
          }
          const from = Math.floor(at * next.content.size);
          const to = Math.min(next.content.size, from + 40);
          expect(blocksBetween(next, from, to)).toEqual(walkedBlocksBetween(next, from, to));
        }
      },
    ),
    { numRuns: 40 },
  );
});
