// Memory of a process tree read from /proc: each process's PSS, and where in
// its address space that PSS lies (shared libraries by name, the malloc heap,
// anonymous mappings by size, files, shared memory), so that a figure can be
// traced to what holds it.
import { readFileSync, readdirSync } from 'node:fs';

export type ProcessMemory = { comm: string; pid: string; pss: number; anon: number; file: number; shmem: number; regions: Map<string, number> };

/**
 * A process tree's memory, with how many processes outside it mapped the web engine's
 * library at the same moment: PSS splits each shared page between every process that maps
 * it, so another WebKit program running meanwhile (another shell, a browser) lowers the
 * tree's figure for the engine's and its libraries' pages, by up to half of them.
 */
export type TreeMemory = { processes: ProcessMemory[]; othersMappingEngine: number };

/** Which kind of memory a mapping of /proc/PID/smaps holds, from its name and size (kB). */
export function regionOf(name: string, sizeKb: number): string {
  if (name === '') return sizeKb >= 65536 ? 'anonymous, mappings of 64 MB and more' : sizeKb >= 1024 ? 'anonymous, mappings of 1-64 MB' : 'anonymous, mappings under 1 MB';
  if (name === '[heap]') return 'malloc heap ([heap])';
  if (name.startsWith('[stack')) return 'stacks';
  if (name.startsWith('[anon:')) return name;
  if (name.startsWith('[')) return 'kernel mappings';
  if (name.startsWith('/memfd:') || name.startsWith('/dev/shm') || name.startsWith('/SYSV')) return 'shared memory';
  if (/\.so(\.|$)/.test(name)) {
    const library = name.split('/').pop() ?? name;
    if (/^libLLVM/.test(library)) return 'library: LLVM (Mesa)';
    if (/dri|gallium|mesa|libGL|libEGL|glapi|libgbm|libdrm/.test(name)) return 'library: Mesa/GL';
    if (/webkit|javascriptcore/.test(library)) return 'library: WebKit/JSC';
    if (/^libicu/.test(library)) return 'library: ICU';
    return 'library: other';
  }
  if (/fonts|fontconfig/.test(name)) return 'files: fonts and font caches';
  return 'files: other';
}

/** The process's memory split as above; null when it has ended meanwhile. */
export function processMemory(pid: string): ProcessMemory | null {
  let smaps: string;
  let rollup: string;
  let comm: string;
  try {
    smaps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
    rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return null;
  }
  const field = (name: string) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
  const regions = new Map<string, number>();
  let region = '';
  for (const line of smaps.split('\n')) {
    const mapping = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (mapping) {
      const sizeKb = (parseInt(mapping[2], 16) - parseInt(mapping[1], 16)) / 1024;
      region = regionOf(mapping[3].trim(), sizeKb);
    } else if (line.startsWith('Pss:')) {
      regions.set(region, (regions.get(region) ?? 0) + Number(line.split(/\s+/)[1]));
    }
  }
  return { comm, pid, pss: field('Pss'), anon: field('Pss_Anon'), file: field('Pss_File'), shmem: field('Pss_Shmem'), regions };
}

/** The processes other than `pids` that map the web engine's library. */
export function othersMappingEngine(pids: string[]): number {
  const own = new Set(pids);
  let count = 0;
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid) || own.has(pid)) continue;
    try {
      if (readFileSync(`/proc/${pid}/maps`, 'utf8').includes('libwebkit2gtk')) count++;
    } catch {
      // Ended meanwhile, or not ours to read.
    }
  }
  return count;
}

export const totalMb = ({ processes }: TreeMemory) => processes.reduce((sum, { pss }) => sum + pss, 0) / 1024;

/**
 * One line per process (its PSS; anonymous, file and shared memory), then its regions of 1 MB
 * and more, largest first; first a warning when other processes shared the engine's pages.
 */
export function describeMemory({ processes, othersMappingEngine }: TreeMemory): string {
  const mb = (kb: number) => (kb / 1024).toFixed(0);
  const shared = othersMappingEngine > 0 ? [`    ${othersMappingEngine} other processes mapped the web engine's library: the libraries' PSS is lower than the tree's alone`] : [];
  return shared.concat(processes
    .map(({ comm, pid, pss, anon, file, shmem, regions }) => {
      const parts = [...regions].filter(([, kb]) => kb >= 1024).sort((a, b) => b[1] - a[1]);
      return [
        `    ${comm} (${pid}) ${mb(pss)} MB: anonymous ${mb(anon)}, files ${mb(file)}, shared memory ${mb(shmem)}`,
        `      ${parts.map(([name, kb]) => `${name} ${mb(kb)}`).join('; ')}`,
      ].join('\n');
    }))
    .join('\n');
}
