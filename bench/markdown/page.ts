// Runs inside the browser engine: the load path goes through the engine's own HTML parser,
// as it does in the application.
import { createEditorExtensions } from '../../spa/src/editor/extensions';
import { createMarkdownCodec } from '../../spa/src/editor/markdown/codec';
import { createDocumentMarkdownIt } from '../../spa/src/editor/markdown/parser';
import { mixedMarkdown } from './corpus';

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(runs: number, task: () => void): number[] {
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    task();
    samples.push(performance.now() - start);
  }
  return samples;
}

function percentile(values: number[], fraction: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)];
}

type Codec = ReturnType<typeof createMarkdownCodec>;
type Doc = ReturnType<Codec['parse']>;

/** Times writing the body after each of `count` one-character insertions spread through it. */
function writesAfterEdits(codec: Codec, start: Doc, count: number): { samples: number[]; bytes: number } {
  const edits = [start];
  for (let i = 1; i <= count; i++) {
    // Typing repeats the first character of some text: a one-character insertion.
    const previous = edits[i - 1];
    const textPositions: number[] = [];
    previous.descendants((node, pos) => {
      if (node.isText) textPositions.push(pos);
    });
    const at = textPositions[(i * 7919) % textPositions.length];
    edits.push(previous.replace(at, at, previous.slice(at, at + 1)));
  }
  codec.serialize(edits[0]);
  let bytes = 0;
  let edit = 1;
  const samples = time(count, () => {
    bytes = codec.serialize(edits[edit++]).length;
  });
  return { samples, bytes };
}

export function run() {
  const extensions = createEditorExtensions('');
  const codec = createMarkdownCodec(extensions);
  const md = createDocumentMarkdownIt();

  const large = mixedMarkdown(1_000_000);
  const render = median(time(5, () => md.render(large.text)));
  let doc = codec.parse(large.text);
  const parse = median(time(5, () => {
    doc = codec.parse(large.text);
  }));
  // A fresh writer each time: nothing is reused from an earlier write.
  const writers = Array.from({ length: 5 }, () => createMarkdownCodec(extensions));
  let next = 0;
  const write = median(time(5, () => writers[next++].serialize(doc)));

  // The editor pane writes the whole body after every keystroke: each run types one
  // character somewhere in the body, then writes it.
  const medium = codec.parse(mixedMarkdown(200_000).text);
  const mediumCold = median(time(5, () => createMarkdownCodec(extensions).serialize(medium)));
  const mediumWrites = writesAfterEdits(codec, medium, 41);
  const writeAfterEdit = median(mediumWrites.samples);
  const mediumBytes = mediumWrites.bytes;
  // The same on the 1 MB body, where lists (about half its blocks) used to be rewritten
  // on every keystroke.
  const largeWrites = writesAfterEdits(createMarkdownCodec(extensions), doc, 201);

  const small = mixedMarkdown(20_000).text;
  const parses = time(100, () => codec.parse(small));

  return {
    largeWriteMedian: median(largeWrites.samples),
    largeWriteP99: percentile(largeWrites.samples, 0.99),
    largeWriteMax: Math.max(...largeWrites.samples),
    largeBytes: large.text.length,
    largeBlocks: large.blocks,
    render,
    parse,
    write,
    mediumBytes,
    mediumCold,
    writeAfterEdit,
    firstParses: median(parses.slice(0, 20)),
    lastParses: median(parses.slice(80)),
  };
}
