// Markdown reading of the dialect's 1 MB body in JavaScriptCore (Debian's `jsc`,
// the engine of the shell's web view), each reading in a fresh process so that
// it runs cold, as the first load after start-up does; the warm figure is the
// last of ten readings in one process, for reference.
// Run: cd spa && npx vite-node ../bench/markdown/jsc.ts   (RUNS, default 5; JSC overrides the engine)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { createEditorExtensions } from '../../spa/src/editor/extensions';
import { createMarkdownCodec } from '../../spa/src/editor/markdown/codec';
import { encodeParsedBody } from '../../spa/src/editor/markdown/parsedBody';
import { mixedMarkdown } from './corpus';

const RUNS = Number(process.env.RUNS ?? 5);
const JSC = process.env.JSC ?? '/usr/bin/jsc';
const outDir = mkdtempSync(join(tmpdir(), 'vantrel-jsc-'));
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: resolve(import.meta.dirname, '../../spa'),
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir,
      emptyOutDir: true,
      minify: true,
      lib: { entry: resolve(import.meta.dirname, 'jscEntry.ts'), name: 'JscMarkdown', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });
  const script = join(outDir, 'bench.js');
  // The body's document as the editor's JSON and in the parsed-body cache's form, for building it again without reading.
  const parsed = createMarkdownCodec(createEditorExtensions('')).parse(mixedMarkdown(1_000_000).text);
  const stored = { json: JSON.stringify(parsed.toJSON()), parsed: encodeParsedBody(parsed) };
  for (const [form, text] of Object.entries(stored)) writeFileSync(join(outDir, `${form}.txt`), text);
  const run = (mode: string, repeat: number): number[] =>
    JSON.parse(execFileSync(JSC, [script, '--', mode, String(repeat), join(outDir, `${mode}.txt`)], { encoding: 'utf8' }).trim().split('\n').pop()!).times;
  const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const cold = (mode: string) => Array.from({ length: RUNS }, () => run(mode, 1)[0]);
  const fmt = (values: number[]) => `median ${median(values).toFixed(0)} ms (${values.map((v) => v.toFixed(0)).join(', ')})`;
  const documents = cold('document');
  const tokens = cold('tokens');
  const fromJson = cold('json');
  const fromParsed = cold('parsed');
  const warm = run('document', 10);
  console.log(`Dialect 1 MB body in JavaScriptCore (${JSC}), ${RUNS} cold processes each; load ${loadavg().map((l) => l.toFixed(1)).join(', ')}`);
  console.log(`  cold reading into the editor document  ${fmt(documents)}`);
  console.log(`  cold tokenising alone                  ${fmt(tokens)}`);
  console.log(`  cold building from the editor's JSON     ${fmt(fromJson)} (${(stored.json.length / 1e6).toFixed(2)} M characters)`);
  console.log(`  cold building from the parsed-body form  ${fmt(fromParsed)} (${(stored.parsed.length / 1e6).toFixed(2)} M characters)`);
  console.log(`  warm reading (10th in one process)     ${warm[warm.length - 1].toFixed(0)} ms`);
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
