// One hostile archive read in this process; prints one JSON line (see hostileArchives.ts).
import { unzipImportArchive } from '../../spa/src/library/transfer/unzipImportArchive';
import { buildZip, deflatedZeros, type FixtureEntry } from '../../spa/tests/library/transfer/zipFixture';

const MiB = 1024 * 1024;
const archives: Record<string, () => FixtureEntry[]> = {
  'bomb-100-bytes': () => [{ name: 'bomb.md', raw: deflatedZeros(2 * MiB), declaredSize: 100 }],
  'bomb-300-mib': () => [{ name: 'small.md', data: 'fine' }, { name: 'bomb.png', raw: deflatedZeros(300 * MiB), declaredSize: MiB - 4 }],
  'honest-10-gib': () => [{ name: 'zeros.md', raw: deflatedZeros(64 * MiB), declaredSize: 10 * 1024 * MiB, zip64: true }],
  'nested-zip': () => [{ name: 'inner.zip', data: buildZip([{ name: 'a.md', raw: deflatedZeros(64 * MiB), declaredSize: 64 * MiB }]) }, { name: 'ok.md', data: '# ok' }],
  'many-entries': () => Array.from({ length: 1001 }, (_, index) => ({ name: `n${index}.md`, data: 'x' })),
};

const name = process.argv[2];
const archive = buildZip(archives[name]());
globalThis.gc?.();
const base = process.memoryUsage().rss;
const peakBefore = process.resourceUsage().maxRSS * 1024;
let outcome: string;
let declared = 0;
try {
  const entries = unzipImportArchive(archive, { remainingFiles: 1000, remainingBytes: 250 * MiB });
  declared = entries.reduce((sum, [, bytes]) => sum + bytes.length, 0);
  outcome = `read ${entries.length} entries`;
} catch (error) {
  outcome = `refused: ${(error as Error).message}`;
}
const peak = process.resourceUsage().maxRSS * 1024;
// The peak of this read: how far the process rose above where it stood (earlier peaks belong to building the fixture).
const peakOverBase = Math.max(0, peak - Math.max(base, peakBefore)) / MiB;
console.log(JSON.stringify({ outcome, archiveBytes: archive.length, peakOverBaseMiB: peakOverBase, barMiB: archive.length / MiB + declared / MiB + 64 }));
