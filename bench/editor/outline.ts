// The outline's upkeep after edits in a body shaped like the 1 MB mixed document (about
// 18,800 top-level blocks, one in eleven a heading): following each edit from the changed
// blocks against reading every top-level block again, as the outline did before. Runs in Node
// on the editor's own schema — `cd spa && npx vite-node ../bench/editor/outline.ts`.
import { getSchema } from '@tiptap/core';
import { Fragment, Slice, type Node as ProseMirrorNode } from '@tiptap/pm/model';
import { EditorState, type Transaction } from '@tiptap/pm/state';
import { ReplaceStep } from '@tiptap/pm/transform';
import { createEditorExtensions } from '../../spa/src/editor/extensions';
import { BatchReplaceStep } from '../../spa/src/editor/search/batchReplaceStep';
import { followOutline, mergeOutline, readOutline, type OutlineEntry } from '../../spa/src/workspace/panels/outline';

const schema = getSchema(createEditorExtensions(''));
const BLOCKS = 18_800;

function body(): ProseMirrorNode {
  const blocks: ProseMirrorNode[] = [];
  for (let n = 0; n < BLOCKS; n++) {
    if (n % 11 === 0) blocks.push(schema.nodes.heading.create({ level: 2 }, schema.text(`Section ${n}`)));
    else if (n % 11 === 5) blocks.push(schema.nodes.blockquote.create(null, schema.nodes.paragraph.create(null, schema.text(`Quoted ${n} text`))));
    else blocks.push(schema.nodes.paragraph.create(null, schema.text(`Paragraph ${n} with some prose that runs on for a while.`)));
  }
  return schema.nodes.doc.create(null, blocks);
}

function percentile(values: number[], fraction: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)];
}

type Upkeep = (outline: OutlineEntry[], tr: Transaction) => OutlineEntry[];
const fullRead: Upkeep = (outline, tr) => mergeOutline(outline, readOutline(tr.doc));
const following: Upkeep = (outline, tr) => followOutline(outline, tr) ?? mergeOutline(outline, readOutline(tr.doc));

/** Times `count` edits made by `edit` on the body, each followed by `upkeep`. */
function timed(upkeep: Upkeep, count: number, edit: (state: EditorState, i: number) => Transaction): number[] {
  let state = EditorState.create({ doc: body() });
  let outline = readOutline(state.doc);
  const samples: number[] = [];
  for (let i = 0; i < count; i++) {
    const tr = edit(state, i);
    state = state.apply(tr);
    const started = performance.now();
    outline = upkeep(outline, tr);
    samples.push(performance.now() - started);
  }
  const expected = readOutline(state.doc).map(({ level, text, pos }) => [level, text, pos].join());
  if (outline.map(({ level, text, pos }) => [level, text, pos].join()).join('|') !== expected.join('|')) throw new Error('outline differs from a full read');
  return samples;
}

/** The start of the heading in the middle of the body: typing goes at its end. */
const middleHeading = (doc: ProseMirrorNode) => readOutline(doc)[Math.floor(BLOCKS / 22)].pos;
const scenarios: [string, number, (state: EditorState, i: number) => Transaction][] = [
  ['typing in a heading', 300, (state) => state.tr.insertText('x', middleHeading(state.doc) + 1)],
  ['typing in prose', 300, (state) => state.tr.insertText('x', middleHeading(state.doc) + 20)],
  ['replace-all (one step in every 20th block)', 5, (state, i) => {
    const tr = state.tr;
    state.doc.forEach((block, pos, index) => {
      if (index % 20 === 1) tr.insertText(String(i), tr.mapping.map(pos + 1), tr.mapping.map(pos + 10));
    });
    return tr;
  }],
  // As the find bar replaces: one step of a replacement in every other block, headings included.
  ['replace-all (one batch step, a replacement in every other block)', 20, (state, i) => {
    const replacements: ReplaceStep[] = [];
    state.doc.forEach((block, pos, index) => {
      const start = block.type.name === 'blockquote' ? pos + 2 : pos + 1;
      if (index % 2 === 0) replacements.push(new ReplaceStep(start, start + 1, new Slice(Fragment.from(schema.text(String(i % 10))), 0, 0)));
    });
    return state.tr.step(new BatchReplaceStep(replacements));
  }],
];

for (const [name, count, edit] of scenarios) {
  for (const [label, upkeep] of [['full read', fullRead], ['following', following]] as const) {
    timed(upkeep, Math.min(count, 20), edit);
    const samples = timed(upkeep, count, edit);
    console.log(`${name}, ${label}: median ${percentile(samples, 0.5).toFixed(3)} ms, p95 ${percentile(samples, 0.95).toFixed(3)} ms (${count} edits)`);
  }
}
