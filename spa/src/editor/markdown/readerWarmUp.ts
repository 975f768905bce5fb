import type { Schema } from '@tiptap/pm/model';
import { whenIdle } from '../idle';
import { MarkdownDocumentBuilder } from './documentBuilder';
import { createDocumentMarkdownIt } from './parser';

// Every kind of block and mark the dialect reads, with plain prose between them.
const SAMPLE_BLOCKS = [
  '# Heading with *emphasis* and `code`',
  'Setext heading\n---',
  'A paragraph with **bold**, *italic*, ~~strike~~, `code`, [a link](https://example.com "title"), https://example.org, $x^2$, \\* an escape and &amp; an entity.\nA soft break, and a hard one  \nafter it.',
  'Plain prose that runs on for a while without any markup in it at all',
  '- item one\n- item with a_snake_word\n  - nested item\n\n1. first\n2. second',
  '- [ ] open task\n- [x] done task',
  '> quoted *text*\n>\n> - a list in the quote',
  '<!-- vantrel-table-widths: 120,240 -->\n| a | b |\n| :-- | --: |\n| 1 | `2` \\| 3 |',
  '```ts\nconst a = 1;\n```',
  '    indented code',
  '$$\n\\sum_{i=0}^{n} i^2\n$$',
  '![image](https://example.com/a.png "title")',
  '***',
];
// The first slices run the reader's code cold and are kept short; later ones are a few milliseconds each.
const FIRST_SLICE_BLOCKS = 15;
const SLICE_BLOCKS = 120;
const SLICES = 25;
const IDLE_WAIT_MS = 2000;

let cancel: (() => void) | null = null;
let started = false;

function sample(blocks: number): string {
  return Array.from({ length: blocks }, (_, n) => SAMPLE_BLOCKS[n % SAMPLE_BLOCKS.length]).join('\n\n');
}

/**
 * Reads a made-up body of every construct in idle moments, a slice at a time, so that the
 * engine has compiled the reader by the time a long body arrives (the restored tab at
 * start-up, while the library opens). Runs once per page, until a body is read for real.
 */
export function warmUpMarkdownReading(schema: Schema): void {
  if (started) return;
  started = true;
  const builder = new MarkdownDocumentBuilder(schema, createDocumentMarkdownIt());
  let slice = 0;
  const next = () => {
    builder.parse(sample(Math.min(SLICE_BLOCKS, FIRST_SLICE_BLOCKS << slice)));
    slice += 1;
    cancel = slice < SLICES ? whenIdle(next, IDLE_WAIT_MS) : null;
  };
  cancel = whenIdle(next, IDLE_WAIT_MS);
}

/** Ends the warm-up: the reader is in use. */
export function stopMarkdownWarmUp(): void {
  started = true;
  cancel?.();
  cancel = null;
}
