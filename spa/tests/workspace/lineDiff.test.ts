import { describe, expect, it } from 'vitest';
import { buildLineDiff, buildLineDiffWithPath, MAX_EDIT_DISTANCE, type DiffRow } from '../../src/workspace/history/lineDiff';

const lines = (count: number, prefix: string) => Array.from({ length: count }, (_, i) => `${prefix} ${i + 1}`);
const text = (rows: string[]) => rows.join('\n');
const shape = (rows: DiffRow[]) =>
  rows.map((row) => (row.kind === 'omitted' ? `omitted ${row.omitted}` : `${row.kind} ${row.oldLine ?? '-'}/${row.newLine ?? '-'} ${row.text}`));

/** Length of the longest common subsequence, the plain way. */
function lcsLength(a: string[], b: string[]): number {
  let previous = new Array<number>(b.length + 1).fill(0);
  for (const line of a) {
    const current = [0];
    for (let j = 0; j < b.length; j += 1) current.push(line === b[j] ? previous[j] + 1 : Math.max(previous[j + 1], current[j]));
    previous = current;
  }
  return previous[b.length];
}

/** Every shown row holds the line its numbers point at. */
function expectRowsMatchTexts(rows: DiffRow[], before: string[], after: string[]) {
  for (const row of rows) {
    if (row.oldLine !== null) expect(before[row.oldLine - 1]).toBe(row.text);
    if (row.newLine !== null) expect(after[row.newLine - 1]).toBe(row.text);
  }
}

describe('buildLineDiff', () => {
  it('collapses 20 identical lines to 3, an omitted row of 14, and 3', () => {
    const same = text(lines(20, 'line'));
    const diff = buildLineDiff(same, same);
    expect(shape(diff.lines)).toEqual([
      'equal 1/1 line 1',
      'equal 2/2 line 2',
      'equal 3/3 line 3',
      'omitted 14',
      'equal 18/18 line 18',
      'equal 19/19 line 19',
      'equal 20/20 line 20',
    ]);
    expect(diff).toMatchObject({ added: 0, removed: 0, changed: false });
  });

  it.each([
    ['empty against one line', '', 'a', ['add -/1 a']],
    ['one line against empty', 'a', '', ['remove 1/- a']],
    ['both empty', '', '', []],
    ['CR LF against LF', 'one\r\ntwo\r\nthree', 'one\ntwo\nthree', ['equal 1/1 one', 'equal 2/2 two', 'equal 3/3 three']],
    ['lone CR against LF', 'one\rtwo', 'one\ntwo', ['equal 1/1 one', 'equal 2/2 two']],
    ['a trailing newline is an empty last line', 'a', 'a\n', ['equal 1/1 a', 'add -/2 ']],
    [
      'a mixed diff numbers both sides',
      'a\nb\nc\nd\ne',
      'a\nB\nc\ne\nf',
      ['equal 1/1 a', 'remove 2/- b', 'add -/2 B', 'equal 3/3 c', 'remove 4/- d', 'equal 5/4 e', 'add -/5 f'],
    ],
    ['a short equal run stays whole', 'x\n1\n2\n3\n4\n5\n6\n7\ny', 'X\n1\n2\n3\n4\n5\n6\n7\nY', [
      'remove 1/- x', 'add -/1 X', ...[1, 2, 3, 4, 5, 6, 7].map((n) => `equal ${n + 1}/${n + 1} ${n}`), 'remove 9/- y', 'add -/9 Y',
    ]],
  ])('%s', (_name, before, after, expected) => {
    const diff = buildLineDiff(before, after);
    expect(shape(diff.lines)).toEqual(expected);
    expect(diff.changed).toBe(expected.some((row) => row.startsWith('add') || row.startsWith('remove')));
  });

  it('removes before adding where both keep the common subsequence equally long', () => {
    expect(shape(buildLineDiff('a\nx\nb', 'a\ny\nb').lines)).toEqual(['equal 1/1 a', 'remove 2/- x', 'add -/2 y', 'equal 3/3 b']);
  });

  it('shows 400 changed lines against 300 as 400 removes, then 300 adds', () => {
    const diff = buildLineDiff(text(lines(400, 'old')), text(lines(300, 'new')));
    expect(diff.lines.map((row) => row.kind)).toEqual([...Array(400).fill('remove'), ...Array(300).fill('add')]);
    expect(diff.lines[400]).toMatchObject({ newLine: 1, oldLine: null });
    expect(diff).toMatchObject({ added: 300, removed: 400, changed: true });
  });

  it('caps a 10,000-line change at 2000 rows, one omitted row and 2000 rows', () => {
    const diff = buildLineDiff(text(lines(5000, 'old')), text(lines(5000, 'new')));
    expect(diff.lines).toHaveLength(4001);
    expect(diff.lines[2000]).toMatchObject({ kind: 'omitted', omitted: 6000 });
    expect(diff.lines[0]).toMatchObject({ kind: 'remove', oldLine: 1 });
    expect(diff.lines[4000]).toMatchObject({ kind: 'add', newLine: 5000 });
    expect(diff).toMatchObject({ added: 5000, removed: 5000 });
  });

  it('finds the real changed lines of two long versions with changes spread through them', () => {
    const before = lines(20_000, 'paragraph');
    const after = before.map((line, i) => (i % 100 === 50 ? `${line} edited` : line));
    after.splice(10_000, 0, 'inserted');
    const { diff, path } = buildLineDiffWithPath(text(before), text(after));
    expect(path).toBe('myers');
    expect(diff).toMatchObject({ added: 201, removed: 200 });
    expectRowsMatchTexts(diff.lines, before, after);
    // Each edited line reads as its own remove-then-add pair between unchanged lines.
    const firstChange = diff.lines.findIndex((row) => row.kind !== 'equal' && row.kind !== 'omitted');
    expect(shape(diff.lines.slice(firstChange, firstChange + 2))).toEqual(['remove 51/- paragraph 51', 'add -/51 paragraph 51 edited']);
  });

  it('falls back to remove-all then add-all only once the edit distance passes its bound', () => {
    // Reversed lines all occur on both sides: the edit distance is twice the count less two.
    const reversed = (count: number) => {
      const base = lines(count, 'line');
      return buildLineDiffWithPath(text(base), text([...base].reverse()));
    };
    const within = reversed(MAX_EDIT_DISTANCE / 2);
    expect(within.path).toBe('myers');
    expect(within.diff.removed).toBe(MAX_EDIT_DISTANCE / 2 - 1);
    const beyond = reversed(MAX_EDIT_DISTANCE / 2 + 2);
    expect(beyond.path).toBe('fallback');
    expect(beyond.diff.lines.map((row) => row.kind)).toEqual([
      ...Array(MAX_EDIT_DISTANCE / 2 + 2).fill('remove'),
      ...Array(MAX_EDIT_DISTANCE / 2 + 2).fill('add'),
    ]);
  });

  it('gives an edit script of the shortest length on random large middles', () => {
    // Few distinct lines make many candidate alignments; the random middles are too large for the table.
    let seed = 7;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed / 2 ** 31;
    };
    for (let round = 0; round < 6; round += 1) {
      const make = (count: number) => Array.from({ length: count }, () => `l${Math.floor(random() * 6)}`);
      const before = make(320 + round * 7);
      const after = make(330 - round * 5);
      const { diff, path } = buildLineDiffWithPath(text(before), text(after));
      expect(path).toBe('myers');
      const common = lcsLength(before, after);
      expect(diff.removed).toBe(before.length - common);
      expect(diff.added).toBe(after.length - common);
      expectRowsMatchTexts(diff.lines, before, after);
    }
  });
});
