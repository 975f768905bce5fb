// Peak memory of reading hostile archives: each archive is read in a fresh
// Node process (the same unzip code as the archive worker), which reports its
// peak resident memory over what it held just before reading. Bar: the
// archive's own size plus the bytes it may legitimately take (its declared
// sizes, within the 250 MiB import budget) plus 64 MiB.
// Run: cd spa && npx vite-node ../bench/transfer/hostileArchives.ts
import { spawnSync } from 'node:child_process';
import { resolve } from 'node:path';

const cases = ['bomb-100-bytes', 'bomb-300-mib', 'honest-10-gib', 'nested-zip', 'many-entries'];
const child = resolve(import.meta.dirname, 'hostileArchiveCase.ts');
let failed = false;
for (const name of cases) {
  const run = spawnSync('npx', ['vite-node', child, name], { encoding: 'utf8', cwd: process.cwd() });
  const line = run.stdout.trim().split('\n').at(-1) ?? '';
  let report: { outcome: string; archiveBytes: number; peakOverBaseMiB: number; barMiB: number };
  try {
    report = JSON.parse(line);
  } catch {
    console.log(`${name}: no report (${run.stderr.trim().split('\n').at(-1)})`);
    failed = true;
    continue;
  }
  const ok = report.peakOverBaseMiB <= report.barMiB;
  failed ||= !ok;
  console.log(
    `${name}: ${report.outcome}; archive ${(report.archiveBytes / 1024 / 1024).toFixed(1)} MiB, peak rise ${report.peakOverBaseMiB.toFixed(1)} MiB ` +
      `(bar ${report.barMiB.toFixed(0)} MiB) ${ok ? 'ok' : 'OVER BAR'}`,
  );
}
process.exitCode = failed ? 1 : 0;
