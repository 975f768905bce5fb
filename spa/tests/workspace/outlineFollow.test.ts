import { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode, Schema } from '@tiptap/pm/model';
import { EditorState, type Transaction } from '@tiptap/pm/state';
import { Fragment, Slice } from '@tiptap/pm/model';
import { ReplaceStep, canJoin, canSplit, findWrapping } from '@tiptap/pm/transform';
import fc from 'fast-check';
import { afterAll, describe, expect, it } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { BatchReplaceStep } from '../../src/editor/search/batchReplaceStep';
import { followOutline, readOutline, type OutlineEntry } from '../../src/workspace/panels/outline';

// The outline carried through an edit must be the outline read from the edited document.

const editor = new Editor({ extensions: createEditorExtensions('') });
const schema: Schema = editor.schema;
afterAll(() => editor.destroy());

type BlockSpec = { kind: 'heading'; level: number; text: string } | { kind: 'paragraph'; text: string } | { kind: 'quote' | 'list'; inner: BlockSpec[] };

const words = fc.constantFrom('', ' ', 'A', 'Intro', 'Two words', 'x');
const textBlock: fc.Arbitrary<BlockSpec> = fc.oneof(
  fc.record({ kind: fc.constant('heading' as const), level: fc.integer({ min: 1, max: 6 }), text: words }),
  fc.record({ kind: fc.constant('paragraph' as const), text: words }),
);
const block: fc.Arbitrary<BlockSpec> = fc.oneof(
  { weight: 4, arbitrary: textBlock },
  { weight: 1, arbitrary: fc.record({ kind: fc.constantFrom('quote' as const, 'list' as const), inner: fc.array(textBlock, { minLength: 1, maxLength: 3 }) }) },
);

function node(spec: BlockSpec): ProseMirrorNode {
  const text = (value: string) => (value ? [schema.text(value)] : []);
  if (spec.kind === 'heading') return schema.nodes.heading.create({ level: spec.level }, text(spec.text));
  if (spec.kind === 'paragraph') return schema.nodes.paragraph.create(null, text(spec.text));
  const inner = spec.inner.map(node);
  if (spec.kind === 'quote') return schema.nodes.blockquote.create(null, inner);
  return schema.nodes.bulletList.create(null, [schema.nodes.listItem.create(null, [schema.nodes.paragraph.create(), ...inner])]);
}

/** One edit, given as fractions of the document so that it fits any document. */
type Edit = { kind: string; at: number; to: number; level: number; text: string };
const edit: fc.Arbitrary<Edit> = fc.record({
  kind: fc.constantFrom('type', 'delete', 'heading', 'paragraph', 'split', 'join', 'insertHeading', 'replaceMany', 'levelAttr', 'mark', 'wrap'),
  at: fc.double({ min: 0, max: 1, noNaN: true }),
  to: fc.double({ min: 0, max: 1, noNaN: true }),
  level: fc.integer({ min: 1, max: 6 }),
  text: fc.constantFrom('', 'y', 'New head', ' '),
});

function apply(tr: Transaction, { kind, at, to, level, text }: Edit): void {
  const size = tr.doc.content.size;
  const a = Math.round(Math.min(at, to) * size);
  const b = Math.round(Math.max(at, to) * size);
  const $a = tr.doc.resolve(a);
  try {
    if (kind === 'type' && $a.parent.inlineContent && text) tr.insertText(text, a);
    else if (kind === 'delete') tr.delete(a, b);
    else if (kind === 'heading') tr.setBlockType(a, b, schema.nodes.heading, { level });
    else if (kind === 'paragraph') tr.setBlockType(a, b, schema.nodes.paragraph);
    else if (kind === 'split' && canSplit(tr.doc, a)) tr.split(a);
    else if (kind === 'join' && canJoin(tr.doc, a)) tr.join(a);
    else if (kind === 'insertHeading') tr.insert($a.depth > 0 ? $a.before(1) : a, schema.nodes.heading.create({ level }, text ? schema.text(text) : []));
    else if (kind === 'replaceMany') tr.replaceWith(a, b, schema.text(text || 'z'));
    else if (kind === 'levelAttr') {
      const target = $a.depth > 0 ? $a.before($a.depth) : a;
      if (tr.doc.nodeAt(target)?.type.name === 'heading') tr.setNodeAttribute(target, 'level', level);
    } else if (kind === 'mark' && a < b) tr.addMark(a, b, schema.marks.bold.create());
    else if (kind === 'wrap') {
      const range = $a.blockRange(tr.doc.resolve(b));
      const wrapping = range && findWrapping(range, schema.nodes.blockquote);
      if (range && wrapping) tr.wrap(range, wrapping);
    }
  } catch {
    // An edit that does not fit this document leaves the transaction as it was.
  }
}

const plain = (outline: OutlineEntry[]) => outline.map(({ level, text, pos }) => ({ level, text, pos }));

describe('outline carried through edits', () => {
  it('equals the outline read from the edited document', () => {
    fc.assert(
      fc.property(fc.array(block, { minLength: 1, maxLength: 12 }), fc.array(fc.array(edit, { minLength: 1, maxLength: 4 }), { minLength: 1, maxLength: 4 }), (blocks, transactions) => {
        let state = EditorState.create({ doc: schema.nodes.doc.create(null, blocks.map(node)) });
        let outline = readOutline(state.doc);
        for (const edits of transactions) {
          const tr = state.tr;
          for (const one of edits) apply(tr, one);
          state = state.apply(tr);
          outline = followOutline(outline, tr) ?? readOutline(tr.doc);
          expect(plain(outline)).toEqual(plain(readOutline(state.doc)));
        }
      }),
      { numRuns: 600 },
    );
  });

  it('keeps the outline itself when an edit changes no heading, and makes a new one when it does', () => {
    const doc = schema.nodes.doc.create(null, [node({ kind: 'paragraph', text: 'intro' }), node({ kind: 'heading', level: 2, text: 'Two' }), node({ kind: 'paragraph', text: 'end' })]);
    const state = EditorState.create({ doc });
    const outline = readOutline(doc);
    const typed = state.tr.insertText('more ', 1);
    expect(followOutline(outline, typed)).toBe(outline);
    expect(outline[0].pos).toBe(12);
    const retitled = state.apply(typed).tr.insertText('The ', 13);
    const next = followOutline(outline, retitled);
    expect(next).not.toBe(outline);
    expect(next?.map(({ text }) => text)).toEqual(['The Two']);
  });

  it('reads the document again after a change of attributes or one spanning many blocks', () => {
    const doc = schema.nodes.doc.create(null, Array.from({ length: 100 }, (_, index) => node({ kind: 'heading', level: 1, text: `H${index}` })));
    const state = EditorState.create({ doc });
    expect(followOutline(readOutline(doc), state.tr.setNodeAttribute(0, 'level', 3))).toBeNull();
    expect(followOutline(readOutline(doc), state.tr.setBlockType(0, doc.content.size, schema.nodes.heading, { level: 2 }))).toBeNull();
  });

  /** Replaces each range (as fractions of the document, sorted and apart) with its text, in one step. */
  function replaceAll(state: EditorState, ranges: readonly [number, number, string][]): Transaction | null {
    const size = state.doc.content.size;
    const steps: ReplaceStep[] = [];
    let previousEnd = 0;
    for (const [at, to, text] of ranges) {
      const from = Math.max(previousEnd, Math.round(at * size));
      const end = Math.max(from, Math.round(to * size));
      if (end > size) break;
      steps.push(new ReplaceStep(from, end, text ? new Slice(Fragment.from(schema.text(text)), 0, 0) : Slice.empty));
      previousEnd = end;
    }
    const tr = state.tr;
    return steps.length === 0 || tr.maybeStep(new BatchReplaceStep(steps)).failed ? null : tr;
  }

  it('follows a replace-all and its undo as a full read does', () => {
    const range = fc.tuple(fc.double({ min: 0, max: 1, noNaN: true }), fc.oneof(fc.constant(0), fc.double({ min: 0, max: 0.05, noNaN: true }), fc.double({ min: 0, max: 0.4, noNaN: true })), fc.constantFrom('', 'y', 'Two words'));
    fc.assert(
      fc.property(fc.array(block, { minLength: 1, maxLength: 12 }), fc.array(range, { minLength: 1, maxLength: 80 }), (blocks, picked) => {
        const ranges = picked.map(([at, length, text]) => [at, at + length, text] as [number, number, string]).sort((a, b) => a[0] - b[0]);
        const before = EditorState.create({ doc: schema.nodes.doc.create(null, blocks.map(node)) });
        const tr = replaceAll(before, ranges);
        fc.pre(tr !== null);
        const after = before.apply(tr!);
        const outline = followOutline(readOutline(before.doc), tr!);
        expect(plain(outline!)).toEqual(plain(readOutline(after.doc)));
        const undo = after.tr.step(tr!.steps[0].invert(before.doc));
        expect(plain(followOutline(outline!, undo)!)).toEqual(plain(readOutline(before.doc)));
      }),
      { numRuns: 600 },
    );
  });

  it.each([
    ['deletes a block before a later replacement', [{ kind: 'heading', level: 1, text: '' }, { kind: 'heading', level: 1, text: 'B' }, { kind: 'heading', level: 2, text: 'C' }], [[0, 0.2, ''], [0.75, 0.75, 'y']]],
    ['joins two blocks, then replaces in a nested heading', [{ kind: 'paragraph', text: 'Intro' }, { kind: 'heading', level: 1, text: 'Two words' }, { kind: 'quote', inner: [{ kind: 'heading', level: 3, text: 'Intro' }] }], [[0.2, 0.3, ''], [0.8, 0.85, 'x']]],
  ] as Array<[string, BlockSpec[], [number, number, string][]]>)('follows a replace-all that %s as a full read does', (_name, blocks, ranges) => {
    const before = EditorState.create({ doc: schema.nodes.doc.create(null, blocks.map(node)) });
    const tr = replaceAll(before, ranges)!;
    expect(tr.doc.childCount).not.toBe(before.doc.childCount);
    expect(plain(followOutline(readOutline(before.doc), tr)!)).toEqual(plain(readOutline(tr.doc)));
  });

  it.each([
    ['replaces only in prose', 'para', 'text', false],
    ['replaces inside headings', 'Head', 'Title', true],
    ['empties headings', 'Head 1', '', true],
    ['replaces in nested headings and prose', 'nested', 'deep', true],
  ])('after a replace-all that %s, matches a full read and keeps the outline when no heading changed', (_name, query, replacement, headingsChange) => {
    const doc = schema.nodes.doc.create(
      null,
      Array.from({ length: 120 }, (_, index) =>
        index % 7 === 0
          ? node({ kind: 'heading', level: 1 + (index % 3), text: `Head ${index}` })
          : index % 13 === 0
            ? node({ kind: 'quote', inner: [{ kind: 'heading', level: 4, text: `nested ${index}` }, { kind: 'paragraph', text: 'nested para' }] })
            : node({ kind: 'paragraph', text: `para ${index} para` }),
      ),
    );
    const state = EditorState.create({ doc });
    const steps: ReplaceStep[] = [];
    doc.descendants((child, pos) => {
      if (!child.isText) return true;
      for (let at = child.text!.indexOf(query); at >= 0; at = child.text!.indexOf(query, at + query.length)) {
        steps.push(new ReplaceStep(pos + at, pos + at + query.length, replacement ? new Slice(Fragment.from(schema.text(replacement)), 0, 0) : Slice.empty));
      }
      return false;
    });
    expect(steps.length).toBeGreaterThan(3);
    const tr = state.tr.step(new BatchReplaceStep(steps));
    const outline = readOutline(doc);
    const followed = followOutline(outline, tr)!;
    expect(plain(followed)).toEqual(plain(readOutline(tr.doc)));
    expect(followed === outline).toBe(!headingsChange);
    const typed = state.apply(tr).tr.insertText('x', followed[3].pos + 2);
    expect(plain(followOutline(followed, typed)!)).toEqual(plain(readOutline(typed.doc)));
  });
});
