import type { TextMatch } from './findTextMatches';

/**
 * Matches in document order, packed two numbers each (start, end). A one-letter query in a long
 * body matches tens of thousands of places; as objects they would cost an allocation each on
 * every keystroke, and copying and shifting them after an edit would cost as much again.
 */
export class MatchList {
  static readonly empty = new MatchList(new Int32Array(0), 0);

  /** `packed` holds each match's start and end, one after the other; entries past `length` mean nothing. */
  constructor(
    readonly packed: Int32Array,
    readonly length: number,
  ) {}

  from(index: number): number {
    return this.packed[index * 2];
  }

  to(index: number): number {
    return this.packed[index * 2 + 1];
  }

  at(index: number): TextMatch {
    return { from: this.from(index), to: this.to(index) };
  }

  /** Index of the first match starting at or after `pos` (the length when none does). */
  firstStartingAt(pos: number): number {
    let low = 0;
    let high = this.length;
    while (low < high) {
      const mid = (low + high) >>> 1;
      if (this.packed[mid * 2] < pos) low = mid + 1;
      else high = mid;
    }
    return low;
  }

  /** Index of the match covering exactly `from` to `to`, -1 when none does (no two matches start alike). */
  indexOf(from: number, to: number): number {
    const index = this.firstStartingAt(from);
    return index < this.length && this.from(index) === from && this.to(index) === to ? index : -1;
  }

  toArray(): TextMatch[] {
    const matches: TextMatch[] = new Array(this.length);
    for (let index = 0; index < this.length; index++) matches[index] = this.at(index);
    return matches;
  }
}

/** Builds a `MatchList` by appending matches, or runs of another list, in order. */
export class MatchListBuilder {
  private positions = new Int32Array(256);
  private length = 0;

  push(from: number, to: number): void {
    this.reserve(1);
    this.positions[this.length * 2] = from;
    this.positions[this.length * 2 + 1] = to;
    this.length++;
  }

  /** Appends `list`'s matches `start` to `end`, each moved by `shift`. */
  pushRun(list: MatchList, start: number, end: number, shift = 0): void {
    if (end <= start) return;
    this.reserve(end - start);
    const source = list.packed.subarray(start * 2, end * 2);
    const at = this.length * 2;
    this.positions.set(source, at);
    if (shift !== 0) for (let index = at; index < at + source.length; index++) this.positions[index] += shift;
    this.length += end - start;
  }

  finish(): MatchList {
    return this.length === 0 ? MatchList.empty : new MatchList(this.positions, this.length);
  }

  private reserve(count: number): void {
    const needed = (this.length + count) * 2;
    if (needed <= this.positions.length) return;
    const grown = new Int32Array(Math.max(needed, this.positions.length * 2));
    grown.set(this.positions.subarray(0, this.length * 2));
    this.positions = grown;
  }
}
