import fc from 'fast-check';
import { Fragment, Slice, type Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Mapping, ReplaceStep, Step } from '@tiptap/pm/transform';
import { describe, expect, it } from 'vitest';
import { BatchReplaceStep } from '../../src/editor/search/batchReplaceStep';
import { codec, doc, node, p, text } from './markdownCodec';

const schema = codec.schema;

/** What the batch must equal: the same replace steps, applied from the last to the first. */
function applySequentially(start: ProseMirrorNode, steps: readonly ReplaceStep[]): ProseMirrorNode | null {
  let current = start;
  for (let index = steps.length - 1; index >= 0; index--) {
    const result = steps[index].apply(current);
    if (!result.doc) return null;
    current = result.doc;
  }
  return current;
}

function sequentialMapping(steps: readonly ReplaceStep[]): Mapping {
  return new Mapping([...steps].reverse().map((step) => step.getMap()));
}

const math = () => node('inlineMath', { latex: 'x' });
const fixture = doc(
  p(text('alpha '), text('beta', 'bold'), text(' gamma'), math(), text('delta')),
  node('heading', { level: 2 }, text('heading text')),
  node('bulletList', null, node('listItem', null, p(text('item one')))),
  node('table', null, node('tableRow', null, node('tableCell', null, p(text('cell a'))), node('tableCell', null, p(text('cell b'))))),
  p(text('last '), text('words', 'italic')),
);

function sliceOf(value: string, bold = false): Slice {
  if (!value) return Slice.empty;
  // "split" puts a paragraph break in, which no text block can take in place.
  if (value === 'split') return new Slice(Fragment.from([p(text('x')), p(text('y'))]), 1, 1);
  return new Slice(Fragment.from(schema.text(value, bold ? [schema.marks.bold.create()] : [])), 0, 0);
}

/** Sorted, non-overlapping ranges over the whole document; most stay inside one text block. */
const replacementsArbitrary = fc
  .array(fc.tuple(fc.nat(fixture.content.size), fc.nat(6), fc.constantFrom('', 'Z', 'xyz', 'split'), fc.boolean()), { maxLength: 12 })
  .map((items) => {
    const steps: ReplaceStep[] = [];
    let previousEnd = 0;
    for (const [start, length, value, bold] of [...items].sort((a, b) => a[0] - b[0])) {
      if (start < previousEnd) continue;
      const end = Math.min(fixture.content.size, start + length);
      steps.push(new ReplaceStep(start, end, sliceOf(value, bold)));
      previousEnd = end;
    }
    return steps;
  });

/** The nodes whose content size is not the sum of their children's sizes. */
function wrongSizes(node: ProseMirrorNode): string[] {
  let sum = 0;
  const wrong: string[] = [];
  node.forEach((child) => {
    sum += child.nodeSize;
    wrong.push(...wrongSizes(child));
  });
  if (sum !== node.content.size) wrong.push(node.type.name);
  return wrong;
}

describe('BatchReplaceStep', () => {
  it('applies, inverts and maps positions like the replace steps applied last to first', { timeout: 60_000 }, () => {
    fc.assert(
      fc.property(replacementsArbitrary, (steps) => {
        const batch = new BatchReplaceStep(steps);
        const expected = applySequentially(fixture, steps);
        const result = batch.apply(fixture);
        if (!expected) {
          expect(result.doc).toBeNull();
          return;
        }
        expect(result.doc && result.doc.eq(expected)).toBe(true);
        // Equality compares children only: each rebuilt node's size must add up as well.
        expect(wrongSizes(result.doc!)).toEqual([]);
        expect(batch.invert(fixture).apply(result.doc!).doc!.eq(fixture)).toBe(true);
        const map = batch.getMap();
        const sequential = sequentialMapping(steps);
        const sequentialBack = sequential.invert();
        for (let pos = 0; pos <= fixture.content.size; pos++) {
          for (const assoc of [-1, 1]) {
            const a = map.mapResult(pos, assoc);
            const b = sequential.mapResult(pos, assoc);
            const same = a.pos === b.pos && a.deleted === b.deleted && a.deletedBefore === b.deletedBefore && a.deletedAfter === b.deletedAfter;
            if (!same) expect([pos, assoc, a.pos, a.deleted, a.deletedBefore, a.deletedAfter]).toEqual([pos, assoc, b.pos, b.deleted, b.deletedBefore, b.deletedAfter]);
          }
        }
        for (let pos = 0; pos <= result.doc!.content.size; pos++) {
          for (const assoc of [-1, 1]) {
            if (map.invert().map(pos, assoc) !== sequentialBack.map(pos, assoc)) expect([pos, assoc, map.invert().map(pos, assoc)]).toEqual([pos, assoc, sequentialBack.map(pos, assoc)]);
          }
        }
      }),
      { numRuns: 400 },
    );
  });

  it('maps through a later change like the replace steps mapped one by one', { timeout: 60_000 }, () => {
    fc.assert(
      fc.property(replacementsArbitrary, fc.nat(fixture.content.size), fc.nat(8), (steps, at, length) => {
        const other = new ReplaceStep(at, Math.min(fixture.content.size, at + length), Slice.empty);
        const changed = other.apply(fixture).doc;
        if (!changed) return;
        const mapping = new Mapping([other.getMap()]);
        const mapped = new BatchReplaceStep(steps).map(mapping);
        const mappedSteps = steps.map((step) => step.map(mapping)).filter((step): step is ReplaceStep => step !== null);
        const expected = applySequentially(changed, mappedSteps);
        const actual = mapped ? mapped.apply(changed).doc : changed;
        if (expected && actual) expect(actual.eq(expected)).toBe(true);
        else expect(actual).toBe(expected);
      }),
      { numRuns: 400 },
    );
  });

  it('handles more than 16,384 replacements in one text block', () => {
    const body = doc(p(text('ab'.repeat(17_000))));
    const steps = Array.from({ length: 17_000 }, (_, i) => new ReplaceStep(1 + 2 * i, 2 + 2 * i, sliceOf('xy', false)));
    const batch = new BatchReplaceStep(steps);
    const result = batch.apply(body).doc!;
    expect(result.textContent).toBe('xyb'.repeat(17_000));
    const inverse = batch.invert(body);
    // Applied to the very document the batch made, the inverse hands back the very document before it.
    expect(inverse.apply(result).doc).toBe(body);
    const rebuilt = inverse.apply(schema.nodeFromJSON(result.toJSON())).doc!;
    expect(rebuilt).not.toBe(body);
    expect(rebuilt.eq(body)).toBe(true);
    const sequential = sequentialMapping(steps);
    for (const pos of [0, 1, 2, 3, 999, 1000, 20_001, 34_000, 34_001]) {
      expect(batch.getMap().map(pos, -1)).toBe(sequential.map(pos, -1));
      expect(batch.getMap().map(pos, 1)).toBe(sequential.map(pos, 1));
    }
    // The inverse of the applied batch, whose replacements wait until asked for, equals one made at once.
    const madeAtOnce = new BatchReplaceStep(steps).invert(body);
    for (const pos of [0, 1, 2, 3, 4, 1000, 20_001, 51_000, 51_001]) {
      expect(inverse.getMap().map(pos, -1)).toBe(madeAtOnce.getMap().map(pos, -1));
      expect(inverse.getMap().map(pos, 1)).toBe(madeAtOnce.getMap().map(pos, 1));
    }
    expect(inverse.toJSON()).toEqual(madeAtOnce.toJSON());
    // Once it restored the document, its own inverse redoes the batch over the same two documents.
    inverse.apply(result);
    expect(inverse.invert(result).apply(body).doc).toBe(result);
  });

  it('refuses unsorted, overlapping or out-of-range replacements', () => {
    const body = doc(p(text('abcdef')));
    for (const steps of [
      [new ReplaceStep(3, 4, Slice.empty), new ReplaceStep(1, 2, Slice.empty)],
      [new ReplaceStep(1, 4, Slice.empty), new ReplaceStep(3, 5, Slice.empty)],
      [new ReplaceStep(1, 40, Slice.empty)],
    ]) {
      expect(new BatchReplaceStep(steps).apply(body).failed).toBe('Invalid or overlapping batch replacements');
    }
  });

  it('reads back its JSON form and names what is wrong with a bad one', () => {
    const batch = new BatchReplaceStep([new ReplaceStep(1, 2, sliceOf('q', true)), new ReplaceStep(4, 4, Slice.empty)]);
    const json = JSON.parse(JSON.stringify(batch.toJSON()));
    expect(json.stepType).toBe('vantrelBatchReplace');
    const read = Step.fromJSON(schema, json);
    expect(read).toBeInstanceOf(BatchReplaceStep);
    expect(read.toJSON()).toEqual(json);
    expect(() => Step.fromJSON(schema, { stepType: 'vantrelBatchReplace', replacements: 'x' })).toThrow('Invalid batch replacements');
    expect(() => Step.fromJSON(schema, { stepType: 'vantrelBatchReplace', replacements: [{ stepType: 'addMark', from: 1, to: 2 }] })).toThrow(
      'Expected a replacement step',
    );
  });
});
