// Re-highlighting after an edit in a document with 200 code blocks.
// Run: cd spa && npx vite-node ../bench/highlight/run.ts
import { getSchema } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { EditorState } from '@tiptap/pm/state';
import type { DecorationSet } from '@tiptap/pm/view';
import { createEditorExtensions } from '../../spa/src/editor/extensions';
import { codeHighlightPlugin } from '../../spa/src/editor/views/codeHighlight';

const BLOCKS = 200;
const EDITS = 300;
const BAR_MS = 16;

const LANGUAGES = ['typescript', 'python', 'rust', 'go', 'bash', 'json', 'sql', 'css'];
const SAMPLE = `// Example block {n}
export function total{n}(items: { price: number; count: number }[]): number {
  let sum = 0;
  for (const item of items) {
    if (item.count > 0 && item.price >= 0) {
      sum += item.price * item.count; // running total
    }
  }
  const label = "total-{n}";
  console.log(label, sum.toFixed(2));
  return Math.round(sum * 100) / 100;
}
`;

const schema = getSchema(createEditorExtensions(''));
const blocks: ProseMirrorNode[] = [];
for (let n = 0; n < BLOCKS; n += 1) {
  blocks.push(schema.nodes.paragraph.create(null, schema.text(`Paragraph before block ${n}.`)));
  blocks.push(schema.nodes.codeBlock.create({ language: LANGUAGES[n % LANGUAGES.length] }, schema.text(SAMPLE.replaceAll('{n}', String(n)))));
}
const doc = schema.nodes.doc.create(null, blocks);

// What the editor shows for a state: the plugin's decorations, which colour the blocks it draws.
const plugin = codeHighlightPlugin('codeBlock');
const shown = (current: EditorState) => plugin.props.decorations!.call(plugin, current) as DecorationSet;

const initStart = performance.now();
let state = EditorState.create({ doc, plugins: [plugin] });
shown(state);
const initMs = performance.now() - initStart;

const codeBlockStarts: number[] = [];
state.doc.forEach((node, offset) => {
  if (node.type.name === 'codeBlock') codeBlockStarts.push(offset + 1);
});

const timings: number[] = [];
for (let i = 0; i < EDITS; i += 1) {
  const at = codeBlockStarts[(i * 37) % codeBlockStarts.length] + 3;
  const tr = state.tr.insertText('x', at);
  const start = performance.now();
  state = state.apply(tr);
  shown(state);
  timings.push(performance.now() - start);
  // Later block starts move by the inserted character.
  for (let b = 0; b < codeBlockStarts.length; b += 1) if (codeBlockStarts[b] > at) codeBlockStarts[b] += 1;
}

timings.sort((a, b) => a - b);
const median = timings[Math.floor(timings.length / 2)];
const p95 = timings[Math.floor(timings.length * 0.95)];
const decorations = shown(state).find().length;

console.log(`code highlighting, ${BLOCKS} code blocks (${decorations} token decorations), ${EDITS} single-character edits`);
console.log(`  first highlighting of the whole document: ${initMs.toFixed(1)} ms`);
console.log(`  re-highlighting after an edit: median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms (bar: median under ${BAR_MS} ms)`);
console.log(median < BAR_MS ? '  PASS' : '  FAIL');
if (median >= BAR_MS) process.exitCode = 1;
