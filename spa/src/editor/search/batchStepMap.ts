import { MapResult, StepMap } from '@tiptap/pm/transform';

// The framework's deletion flags and recovery packing, which mapping results must share with its own maps.
const DEL_BEFORE = 1;
const DEL_AFTER = 2;
const DEL_ACROSS = 4;
const DEL_SIDE = 8;
const RECOVER_FACTOR = 2 ** 16;
const MAX_REPORTED_SPANS = 64;

type MapResultConstructor = new (pos: number, delInfo: number, recover: number | null) => MapResult;
const createMapResult = (pos: number, delInfo: number, recover: number | null) =>
  new (MapResult as unknown as MapResultConstructor)(pos, delInfo, recover);

/**
 * One position map for many sorted, non-overlapping replacements, answering exactly as mapping
 * through each replacement's own map from the last to the first would. The framework's map walks
 * its ranges from the front and stops at the first one reaching the position, which differs where
 * two replacements touch; this one resolves the touching ranges in that order and finds them by
 * binary search, so a map over thousands of replacements stays cheap per position.
 */
export class BatchStepMap extends StepMap {
  private readonly starts: Int32Array;
  private readonly oldSizes: Int32Array;
  private readonly newSizes: Int32Array;
  /** Size change of all ranges before each index. */
  private readonly diffBefore: Int32Array;

  /** Only for non-empty ranges: the framework's constructor hands back its shared empty map for none. */
  constructor(
    private readonly ranges: readonly number[],
    private readonly inverted = false,
  ) {
    super(ranges, inverted);
    const count = ranges.length / 3;
    this.starts = new Int32Array(count);
    this.oldSizes = new Int32Array(count);
    this.newSizes = new Int32Array(count);
    this.diffBefore = new Int32Array(count + 1);
    for (let index = 0; index < count; index++) {
      this.starts[index] = ranges[index * 3];
      this.oldSizes[index] = ranges[index * 3 + 1];
      this.newSizes[index] = ranges[index * 3 + 2];
      this.diffBefore[index + 1] = this.diffBefore[index] + ranges[index * 3 + 2] - ranges[index * 3 + 1];
    }
  }

  /**
   * Reports the changed ranges in at most 64 spans, each covering consecutive replacements. Its
   * callers (the editor framework's change tracking) compare every reported range with every
   * other, which over thousands of replacements costs seconds; a covering span only makes them
   * look at a little more of the document.
   */
  forEach(report: (oldStart: number, oldEnd: number, newStart: number, newEnd: number) => void): void {
    const { starts, oldSizes, newSizes, diffBefore } = this;
    const count = starts.length;
    const perSpan = Math.ceil(count / MAX_REPORTED_SPANS);
    for (let first = 0; first < count; first += perSpan) {
      const last = Math.min(count, first + perSpan) - 1;
      const before = [starts[first], starts[last] + oldSizes[last]] as const;
      const after = [starts[first] + diffBefore[first], starts[last] + diffBefore[last] + newSizes[last]] as const;
      if (this.inverted) report(after[0], after[1], before[0], before[1]);
      else report(before[0], before[1], after[0], after[1]);
    }
  }

  /** Each replacement in order: where it starts in the document mapped from, the size it replaced there and the size it put in. */
  forEachReplacement(report: (start: number, oldSize: number, newSize: number) => void): void {
    const { starts, oldSizes, newSizes, diffBefore } = this;
    for (let index = 0; index < starts.length; index++) {
      if (this.inverted) report(starts[index] + diffBefore[index], newSizes[index], oldSizes[index]);
      else report(starts[index], oldSizes[index], newSizes[index]);
    }
  }

  invert(): StepMap {
    return new BatchStepMap(this.ranges, !this.inverted);
  }

  mapResult(pos: number, assoc = 1): MapResult {
    return this.inverted ? this.mapBackward(pos, assoc) : this.mapForward(pos, assoc);
  }

  map(pos: number, assoc = 1): number {
    return this.mapResult(pos, assoc).pos;
  }

  /** Forward the replacements apply from the last to the first, so touching ones are passed in that order. */
  private mapForward(pos: number, assoc: number): MapResult {
    const { starts, oldSizes, newSizes } = this;
    // Ranges starting after the position cannot reach it.
    let index = firstIndex(starts.length, (i) => starts[i] > pos) - 1;
    const step = new MappingStep(pos, assoc);
    // Mapping through one range can land the position on the end of the range before it.
    for (; index >= 0 && step.pos <= starts[index] + oldSizes[index]; index--) {
      step.pass(index, starts[index], oldSizes[index], newSizes[index]);
    }
    return step.result(this.diffBefore[index + 1]);
  }

  /** Backward the inverted replacements apply from the first to the last. */
  private mapBackward(pos: number, assoc: number): MapResult {
    const { starts, oldSizes, newSizes, diffBefore } = this;
    // The first range whose replaced end (in the changed document) reaches the position.
    let index = firstIndex(starts.length, (i) => starts[i] + diffBefore[i] + newSizes[i] >= pos);
    const step = new MappingStep(pos - diffBefore[index], assoc);
    for (; index < starts.length && step.pos >= starts[index]; index++) {
      step.pass(index, starts[index], newSizes[index], oldSizes[index]);
    }
    return step.result(0);
  }
}

/** The first index in 0..length for which the monotone test holds (length when none). */
export function firstIndex(length: number, test: (index: number) => boolean): number {
  let low = 0;
  let high = length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (test(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}

/** A position passing through single ranges, collecting what the framework's maps report. */
class MappingStep {
  delInfo = 0;
  recover: number | null = null;

  constructor(
    public pos: number,
    private readonly assoc: number,
  ) {}

  pass(index: number, start: number, oldSize: number, newSize: number): void {
    const { pos, assoc } = this;
    const end = start + oldSize;
    const side = !oldSize ? assoc : pos === start ? -1 : pos === end ? 1 : assoc;
    if (pos !== (assoc < 0 ? start : end)) this.recover = index + (pos - start) * RECOVER_FACTOR;
    if (oldSize) {
      this.delInfo |= pos === start ? DEL_AFTER : pos === end ? DEL_BEFORE : DEL_ACROSS;
      if (assoc < 0 ? pos !== start : pos !== end) this.delInfo |= DEL_SIDE;
    }
    this.pos = start + (side < 0 ? 0 : newSize);
  }

  result(shift: number): MapResult {
    return createMapResult(this.pos + shift, this.delInfo, this.recover);
  }
}
