import { combineTransactionSteps, getChangedRanges } from '@tiptap/core';
import { Schema } from '@tiptap/pm/model';
import { EditorState, type Transaction } from '@tiptap/pm/state';
import { Transform } from '@tiptap/pm/transform';
import { expect, it } from 'vitest';

// The framework's autolink and delete tracking combine the steps of a change and the
// transactions appended to it; these hold the combination to a plain replay of every step.

const schema = new Schema({
  nodes: { doc: { content: 'paragraph+' }, paragraph: { content: 'text*', toDOM: () => ['p', 0] }, text: {} },
});
const start = EditorState.create({
  doc: schema.node('doc', null, ['one', 'two', 'three', 'four'].map((text) => schema.node('paragraph', null, [schema.text(text)]))),
});

function replayed(from: EditorState['doc'], transactions: Transaction[]): Transform {
  const transform = new Transform(from);
  for (const tr of transactions) for (const step of tr.steps) transform.step(step);
  return transform;
}

/** Transactions as the editor hands them over: a change and the ones appended to it, each from the last. */
function chained(): Transaction[] {
  const typed = start.tr.insertText('x', 2).insertText('yz', 9);
  const appended = start.apply(typed).tr.delete(15, 17).split(3);
  return [typed, appended];
}

it.each([
  ['a change and the transactions appended to it', start.doc, chained],
  ['a change with no steps', start.doc, () => [start.tr]],
  ['transactions that do not start where the last ended', start.doc, () => [start.tr.insertText('a', 2), start.tr.insertText('b', 8)]],
])('gives what replaying every step gives: %s', (_case, from, transactions) => {
  const given = transactions();
  const combined = combineTransactionSteps(from, given);
  const expected = replayed(from, given);
  expect(combined.doc.eq(expected.doc)).toBe(true);
  expect(combined.docs.length).toBe(expected.docs.length);
  combined.docs.forEach((doc, index) => expect(doc.eq(expected.docs[index])).toBe(true));
  expect(combined.steps.map((step) => step.toJSON())).toEqual(expected.steps.map((step) => step.toJSON()));
  expect(getChangedRanges(combined)).toEqual(getChangedRanges(expected));
});
