// Line diff between two versions of a document, shown by the version history.
//
// Common leading and trailing lines are matched first. A small changed middle
// gets the exact longest-common-subsequence table; a larger one gets Myers'
// linear-space O(ND) difference, which stays fast while few lines changed. Only
// when the edit distance itself is too large does the middle become "all
// removed, then all added".

export type DiffRowKind = 'equal' | 'add' | 'remove' | 'omitted';

export interface DiffRow {
  kind: DiffRowKind;
  text: string;
  oldLine: number | null;
  newLine: number | null;
  /** Only on "omitted" rows: how many rows it stands for. */
  omitted?: number;
}

export interface LineDiff {
  lines: DiffRow[];
  added: number;
  removed: number;
  changed: boolean;
}

/** Largest middle (old lines x new lines) that gets the quadratic table. */
export const TABLE_CELL_LIMIT = 100_000;
/** Largest edit distance the linear-space difference looks for before giving up. */
export const MAX_EDIT_DISTANCE = 2_000;
const EQUAL_RUN_KEEP = 3;
const EQUAL_RUN_COLLAPSE_OVER = 7;
const ROW_CAP_HALF = 2_000;

/** Which algorithm produced the middle rows (reported by the benchmark). */
export type DiffPath = 'none' | 'table' | 'myers' | 'fallback';

type Kind = 'equal' | 'add' | 'remove';

/** A run of one kind in an edit script: `count` lines from `oldStart` and/or `newStart`. */
export interface Run {
  kind: Kind;
  oldStart: number;
  newStart: number;
  count: number;
}

/**
 * An edit script as runs, built in order. Between two equal runs, every removed
 * line is listed before every added line, as the table walk does.
 */
class Script {
  readonly runs: Run[] = [];
  private changeOld = 0;
  private changeNew = 0;
  private removes = 0;
  private adds = 0;

  equal(oldStart: number, newStart: number, count: number): void {
    if (count <= 0) return;
    this.closeChange();
    const last = this.runs[this.runs.length - 1];
    if (last?.kind === 'equal' && last.oldStart + last.count === oldStart) last.count += count;
    else this.runs.push({ kind: 'equal', oldStart, newStart, count });
  }

  change(oldLo: number, oldHi: number, newLo: number, newHi: number): void {
    if (this.removes === 0 && this.adds === 0) {
      this.changeOld = oldLo;
      this.changeNew = newLo;
    }
    this.removes += oldHi - oldLo;
    this.adds += newHi - newLo;
  }

  finish(): Run[] {
    this.closeChange();
    return this.runs;
  }

  private closeChange(): void {
    if (this.removes > 0) this.runs.push({ kind: 'remove', oldStart: this.changeOld, newStart: this.changeNew, count: this.removes });
    if (this.adds > 0) this.runs.push({ kind: 'add', oldStart: this.changeOld, newStart: this.changeNew, count: this.adds });
    this.removes = 0;
    this.adds = 0;
  }
}

export function splitLines(text: string): string[] {
  if (text === '') return [];
  return (text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text).split('\n');
}

export function buildLineDiff(oldText: string, newText: string): LineDiff {
  return buildLineDiffWithPath(oldText, newText).diff;
}

export function buildLineDiffWithPath(oldText: string, newText: string): { diff: LineDiff; path: DiffPath } {
  const before = splitLines(oldText);
  const after = splitLines(newText);
  const { runs, path } = editScript(before, after);
  let added = 0;
  let removed = 0;
  for (const run of runs) {
    if (run.kind === 'add') added += run.count;
    if (run.kind === 'remove') removed += run.count;
  }
  return { diff: { lines: capRows(rowsOf(runs, before, after)), added, removed, changed: added > 0 || removed > 0 }, path };
}

/** The runs that turn the `before` lines into the `after` lines, in order, and how the middle was aligned. */
export function editScript(before: string[], after: string[]): { runs: Run[]; path: DiffPath } {
  let start = 0;
  while (start < before.length && start < after.length && before[start] === after[start]) start += 1;
  let oldEnd = before.length;
  let newEnd = after.length;
  while (oldEnd > start && newEnd > start && before[oldEnd - 1] === after[newEnd - 1]) {
    oldEnd -= 1;
    newEnd -= 1;
  }

  const script = new Script();
  script.equal(0, 0, start);
  const path = diffMiddle(before, after, start, oldEnd, start, newEnd, script);
  script.equal(oldEnd, newEnd, before.length - oldEnd);
  return { runs: script.finish(), path };
}

function diffMiddle(before: string[], after: string[], oldLo: number, oldHi: number, newLo: number, newHi: number, script: Script): DiffPath {
  const n = oldHi - oldLo;
  const m = newHi - newLo;
  if (n === 0 && m === 0) return 'none';
  if (n === 0 || m === 0) {
    script.change(oldLo, oldHi, newLo, newHi);
    return 'none';
  }
  if (n * m <= TABLE_CELL_LIMIT) {
    tableScript(before, after, oldLo, n, newLo, m, script);
    return 'table';
  }
  // A line without a counterpart on the other side is a change in any shortest
  // script; leaving those out first makes spread-out edits cheap to align.
  const { oldKept, newKept, oldLines, newLines } = sharedLines(before, oldLo, oldHi, after, newLo, newHi);
  const matched = new Script();
  if (!new MyersDiff(oldLines, newLines, Math.ceil(MAX_EDIT_DISTANCE / 2), matched).run(0, oldLines.length, 0, newLines.length)) {
    script.change(oldLo, oldHi, newLo, newHi);
    return 'fallback';
  }
  let oldAt = oldLo;
  let newAt = newLo;
  for (const run of matched.finish()) {
    if (run.kind !== 'equal') continue;
    for (let i = 0; i < run.count; ) {
      const oldIndex = oldKept[run.oldStart + i];
      const newIndex = newKept[run.newStart + i];
      // Matched lines that are neighbours on both sides make one equal run.
      let length = 1;
      while (i + length < run.count && oldKept[run.oldStart + i + length] === oldIndex + length && newKept[run.newStart + i + length] === newIndex + length) length += 1;
      script.change(oldAt, oldIndex, newAt, newIndex);
      script.equal(oldIndex, newIndex, length);
      oldAt = oldIndex + length;
      newAt = newIndex + length;
      i += length;
    }
  }
  script.change(oldAt, oldHi, newAt, newHi);
  return 'myers';
}

/**
 * The lines of both middles that occur on both sides: their indexes, and their
 * texts as small numbers so that the difference compares numbers.
 */
function sharedLines(before: string[], oldLo: number, oldHi: number, after: string[], newLo: number, newHi: number) {
  const ids = new Map<string, number>();
  const code = (lines: string[], lo: number, hi: number) => {
    const out = new Int32Array(hi - lo);
    for (let i = lo; i < hi; i += 1) {
      let id = ids.get(lines[i]);
      if (id === undefined) {
        id = ids.size;
        ids.set(lines[i], id);
      }
      out[i - lo] = id;
    }
    return out;
  };
  const oldIds = code(before, oldLo, oldHi);
  const newIds = code(after, newLo, newHi);
  const onBothSides = new Uint8Array(ids.size);
  for (const id of oldIds) onBothSides[id] = 1;
  for (const id of newIds) if (onBothSides[id] === 1) onBothSides[id] = 2;
  const keep = (coded: Int32Array, lo: number) => {
    const indexes = new Int32Array(coded.length);
    const kept = new Int32Array(coded.length);
    let count = 0;
    for (let i = 0; i < coded.length; i += 1) {
      const id = coded[i];
      if (onBothSides[id] !== 2) continue;
      indexes[count] = lo + i;
      kept[count] = id;
      count += 1;
    }
    return [indexes.subarray(0, count), kept.subarray(0, count)] as const;
  };
  const [oldKept, oldLines] = keep(oldIds, oldLo);
  const [newKept, newLines] = keep(newIds, newLo);
  return { oldKept, newKept, oldLines, newLines };
}

/**
 * The exact table, filled from the end; the walk prefers removing the old line
 * when that keeps as long a common subsequence as adding the new one.
 */
function tableScript(before: string[], after: string[], oldLo: number, n: number, newLo: number, m: number, script: Script): void {
  const width = m + 1;
  const table = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i -= 1) {
    for (let j = m - 1; j >= 0; j -= 1) {
      const at = i * width + j;
      table[at] = before[oldLo + i] === after[newLo + j] ? table[at + width + 1] + 1 : Math.max(table[at + width], table[at + 1]);
    }
  }
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (before[oldLo + i] === after[newLo + j]) {
      script.equal(oldLo + i, newLo + j, 1);
      i += 1;
      j += 1;
    } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) {
      script.change(oldLo + i, oldLo + i + 1, newLo + j, newLo + j);
      i += 1;
    } else {
      script.change(oldLo + i, oldLo + i, newLo + j, newLo + j + 1);
      j += 1;
    }
  }
  script.change(oldLo + i, oldLo + n, newLo + j, newLo + m);
}

/**
 * Myers' difference in linear space: find the middle snake of the two
 * sequences, then recurse on both halves. Gives up (run() answers false) when
 * the top-level edit distance exceeds twice `halfLimit`; smaller parts never can.
 */
class MyersDiff {
  private readonly forward: Int32Array;
  private readonly backward: Int32Array;
  private readonly offset: number;

  constructor(
    private readonly a: Int32Array,
    private readonly b: Int32Array,
    private readonly halfLimit: number,
    private readonly script: Script,
  ) {
    this.offset = halfLimit + 1;
    this.forward = new Int32Array(2 * this.offset + 2);
    this.backward = new Int32Array(2 * this.offset + 2);
  }

  run(aLo: number, aHi: number, bLo: number, bHi: number): boolean {
    const { a, b, script } = this;
    let prefix = 0;
    while (aLo + prefix < aHi && bLo + prefix < bHi && a[aLo + prefix] === b[bLo + prefix]) prefix += 1;
    let suffix = 0;
    while (aHi - suffix > aLo + prefix && bHi - suffix > bLo + prefix && a[aHi - suffix - 1] === b[bHi - suffix - 1]) suffix += 1;
    script.equal(aLo, bLo, prefix);
    const x0 = aLo + prefix;
    const y0 = bLo + prefix;
    const x1 = aHi - suffix;
    const y1 = bHi - suffix;
    if (x0 === x1 || y0 === y1) {
      script.change(x0, x1, y0, y1);
    } else {
      const split = this.middleSnake(x0, x1, y0, y1);
      if (split === null || !this.run(x0, split[0], y0, split[1]) || !this.run(split[0], x1, split[1], y1)) return false;
    }
    script.equal(x1, y1, suffix);
    return true;
  }

  /** A point on a shortest edit path through the box, or null past the limit. */
  private middleSnake(aLo: number, aHi: number, bLo: number, bHi: number): [number, number] | null {
    const { a, b, forward, backward, offset } = this;
    const n = aHi - aLo;
    const m = bHi - bLo;
    const delta = n - m;
    const odd = (delta & 1) !== 0;
    const maxD = Math.ceil((n + m) / 2);
    forward[offset + 1] = 0;
    backward[offset + 1] = 0;
    for (let d = 0; d <= maxD; d += 1) {
      if (d > this.halfLimit) return null;
      for (let k = -d; k <= d; k += 2) {
        let x = k === -d || (k !== d && forward[offset + k - 1] < forward[offset + k + 1]) ? forward[offset + k + 1] : forward[offset + k - 1] + 1;
        let y = x - k;
        while (x < n && y < m && a[aLo + x] === b[bLo + y]) {
          x += 1;
          y += 1;
        }
        forward[offset + k] = x;
        // The backward diagonal that meets this one was last extended in round d - 1.
        const c = delta - k;
        if (odd && c >= -(d - 1) && c <= d - 1 && x + backward[offset + c] >= n) return [aLo + x, bLo + y];
      }
      for (let c = -d; c <= d; c += 2) {
        let u = c === -d || (c !== d && backward[offset + c - 1] < backward[offset + c + 1]) ? backward[offset + c + 1] : backward[offset + c - 1] + 1;
        let v = u - c;
        while (u < n && v < m && a[aHi - u - 1] === b[bHi - v - 1]) {
          u += 1;
          v += 1;
        }
        backward[offset + c] = u;
        const k = delta - c;
        if (!odd && k >= -d && k <= d && forward[offset + k] + u >= n) return [aHi - u, bHi - v];
      }
    }
    return null;
  }
}

function omittedRow(count: number): DiffRow {
  return { kind: 'omitted', text: '', oldLine: null, newLine: null, omitted: count };
}

/** Numbered rows; equal runs longer than 7 keep 3 rows at each end around an omitted row. */
function rowsOf(runs: Run[], before: string[], after: string[]): DiffRow[] {
  const rows: DiffRow[] = [];
  const equalRow = (oldIndex: number, newIndex: number): DiffRow => ({ kind: 'equal', text: before[oldIndex], oldLine: oldIndex + 1, newLine: newIndex + 1 });
  for (const run of runs) {
    const { oldStart, newStart, count } = run;
    if (run.kind === 'remove') {
      for (let i = 0; i < count; i += 1) rows.push({ kind: 'remove', text: before[oldStart + i], oldLine: oldStart + i + 1, newLine: null });
    } else if (run.kind === 'add') {
      for (let i = 0; i < count; i += 1) rows.push({ kind: 'add', text: after[newStart + i], oldLine: null, newLine: newStart + i + 1 });
    } else if (count > EQUAL_RUN_COLLAPSE_OVER) {
      for (let i = 0; i < EQUAL_RUN_KEEP; i += 1) rows.push(equalRow(oldStart + i, newStart + i));
      rows.push(omittedRow(count - 2 * EQUAL_RUN_KEEP));
      for (let i = count - EQUAL_RUN_KEEP; i < count; i += 1) rows.push(equalRow(oldStart + i, newStart + i));
    } else {
      for (let i = 0; i < count; i += 1) rows.push(equalRow(oldStart + i, newStart + i));
    }
  }
  return rows;
}

function capRows(rows: DiffRow[]): DiffRow[] {
  if (rows.length <= 2 * ROW_CAP_HALF) return rows;
  return [...rows.slice(0, ROW_CAP_HALF), omittedRow(rows.length - 2 * ROW_CAP_HALF), ...rows.slice(-ROW_CAP_HALF)];
}
