// Line diff of two 1 MB versions with 1% of their lines changed, once in one
// block and once spread evenly. Both must show the real changed lines.
// Run: cd spa && npx vite-node ../bench/history/lineDiff.ts
import { buildLineDiffWithPath, MAX_EDIT_DISTANCE } from '../../spa/src/workspace/history/lineDiff';
import { mixedMarkdown } from '../markdown/corpus';

const RUNS = Number(process.env.RUNS ?? 15);
const BAR_MS = 50;

const before = mixedMarkdown(1024 * 1024).text;
const lines = before.split('\n');
const changes = Math.max(1, Math.round(lines.length / 100));
const edited = (index: number, line: string) => `${line} (edited ${index})`;

const block = [...lines];
const blockStart = Math.floor(lines.length / 2);
for (let i = blockStart; i < blockStart + changes; i += 1) block[i] = edited(i, block[i]);

const spread = [...lines];
const step = Math.floor(lines.length / changes);
for (let i = step >> 1; i < lines.length; i += step) spread[i] = edited(i, spread[i]);

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

console.log(`document: ${before.length} bytes, ${lines.length} lines; ${changes} lines changed; edit-distance bound ${MAX_EDIT_DISTANCE}`);
let failed = false;
for (const [name, after] of [
  ['one block', block.join('\n')],
  ['spread evenly', spread.join('\n')],
] as const) {
  const times: number[] = [];
  let result = buildLineDiffWithPath(before, after);
  for (let run = 0; run < RUNS; run += 1) {
    const start = performance.now();
    result = buildLineDiffWithPath(before, after);
    times.push(performance.now() - start);
  }
  const { diff, path } = result;
  const ms = median(times);
  const real = path !== 'fallback' && diff.removed <= 2 * changes;
  console.log(
    `${name}: median ${ms.toFixed(1)} ms (bar ${BAR_MS} ms), path ${path}, rows ${diff.lines.length}, +${diff.added} / -${diff.removed}, ` +
      `${real ? 'real changed lines' : 'FALLBACK'}`,
  );
  if (ms > BAR_MS || !real) failed = true;
}
console.log(failed ? 'FAIL' : 'PASS');
process.exitCode = failed ? 1 : 0;
