import { Fragment, Slice, type Node as ProseMirrorNode, type Schema } from '@tiptap/pm/model';
import { ReplaceStep, Step, StepMap, StepResult, type Mappable } from '@tiptap/pm/transform';
import { BatchStepMap } from './batchStepMap';

export const BATCH_REPLACE_STEP_ID = 'vantrelBatchReplace';
export const MAX_BATCH_REPLACEMENTS = 16384;

const INVALID_REPLACEMENTS = 'Invalid or overlapping batch replacements';

/**
 * Batches of at least this many replacements remember the documents on both sides of their
 * application, so that their inverse, applied to exactly the document they made, hands back
 * exactly the document before: an undo of a replace-all then finds every block as it was, and
 * whatever the editor keeps per block (matches, code colours) is found again. Smaller batches
 * are cheap to rebuild and not worth two documents held in the history.
 */
const REMEMBERED_BATCH = 64;

interface Application {
  before: ProseMirrorNode;
  after: ProseMirrorNode;
  /** The text blocks of `before` holding the replacements (null when they do not all lie in such blocks), if known. */
  places?: TextBlockPlace[] | null;
}

interface BlockEdit {
  /** Position of the text block itself (before its opening token). */
  pos: number;
  node: ProseMirrorNode;
}

/**
 * Many replacements over one document as a single step. Applying thousands of replace steps
 * one by one costs a document rebuild and a position map each; this step rebuilds only the
 * text blocks it touches and maps positions through one combined map.
 */
export class BatchReplaceStep extends Step {
  /** The last application of a large batch, kept for `invert`. */
  private applied: Application | null = null;
  /** On the inverse of a large batch: applied to exactly `before`, the result is exactly `after`. */
  private restores: { before: ProseMirrorNode; after: ProseMirrorNode } | null = null;

  constructor(readonly replacements: readonly ReplaceStep[]) {
    super();
  }

  apply(doc: ProseMirrorNode): StepResult {
    if (this.restores?.before === doc) {
      this.applied = { ...this.restores };
      return StepResult.ok(this.restores.after);
    }
    if (!this.isWellFormed(doc)) return StepResult.fail(INVALID_REPLACEMENTS);
    const places = locateInTextBlocks(doc, this.replacements);
    const rebuilt = this.applyInTextBlocks(doc, places);
    const result = rebuilt ? StepResult.ok(rebuilt) : this.applyOneByOne(doc);
    if (result.doc && this.replacements.length >= REMEMBERED_BATCH) this.applied = { before: doc, after: result.doc, places };
    return result;
  }

  private applyOneByOne(doc: ProseMirrorNode): StepResult {
    let current = doc;
    for (let index = this.replacements.length - 1; index >= 0; index--) {
      const result = this.replacements[index].apply(current);
      if (!result.doc) return result;
      current = result.doc;
    }
    return StepResult.ok(current);
  }

  getMap(): StepMap {
    if (this.replacements.length === 0) return StepMap.empty;
    const ranges: number[] = [];
    for (const step of this.replacements) ranges.push(step.from, step.to - step.from, step.slice.size);
    return new BatchStepMap(ranges);
  }

  invert(doc: ProseMirrorNode): BatchReplaceStep {
    const applied = this.applied?.before === doc ? this.applied : null;
    const places = applied?.places !== undefined ? applied.places : locateInTextBlocks(doc, this.replacements);
    let shift = 0;
    const inverted = this.replacements.map((step, index) => {
      const from = step.from + shift;
      shift += step.slice.size - (step.to - step.from);
      const place = places?.[index];
      // Inside one text block the replaced slice is that block's cut content, as the document would slice it.
      const replaced = place ? new Slice(place.block.content.cut(step.from - place.start, step.to - place.start), 0, 0) : doc.slice(step.from, step.to);
      return new ReplaceStep(from, from + step.slice.size, replaced);
    });
    const inverse = new BatchReplaceStep(inverted);
    if (applied) inverse.restores = { before: applied.after, after: doc };
    return inverse;
  }

  map(mapping: Mappable): BatchReplaceStep | null {
    let anyLeft = false;
    const mapped = this.replacements.map((step) => {
      const from = mapping.mapResult(step.from, 1);
      const to = mapping.mapResult(step.to, -1);
      if (from.deletedAcross && to.deletedAcross) return new ReplaceStep(from.pos, from.pos, Slice.empty);
      const next = new ReplaceStep(from.pos, Math.max(from.pos, to.pos), step.slice);
      if (next.from !== next.to || next.slice.size > 0) anyLeft = true;
      return next;
    });
    return anyLeft ? new BatchReplaceStep(mapped) : null;
  }

  toJSON() {
    return { stepType: BATCH_REPLACE_STEP_ID, replacements: this.replacements.map((step) => step.toJSON()) };
  }

  static fromJSON(schema: Schema, json: { replacements?: unknown }): BatchReplaceStep {
    if (!Array.isArray(json.replacements)) throw new RangeError('Invalid batch replacements');
    const steps = json.replacements.map((item: unknown) => {
      const isReplace = typeof item === 'object' && item !== null && (item as { stepType?: unknown }).stepType === 'replace';
      const step = isReplace ? Step.fromJSON(schema, item) : null;
      if (!(step instanceof ReplaceStep)) throw new RangeError('Expected a replacement step');
      return step;
    });
    return new BatchReplaceStep(steps);
  }

  private isWellFormed(doc: ProseMirrorNode): boolean {
    let previousEnd = 0;
    for (const step of this.replacements) {
      if (step.from < previousEnd || step.to < step.from || step.to > doc.content.size) return false;
      previousEnd = step.to;
    }
    return true;
  }

  /** The fast path: every replacement lies inside one text block made of leaves (`places`, in `doc`). */
  private applyInTextBlocks(doc: ProseMirrorNode, places: readonly TextBlockPlace[] | null): ProseMirrorNode | null {
    if (!places || this.replacements.some((step) => step.slice.openStart > 0 || step.slice.openEnd > 0)) return null;
    const edits: BlockEdit[] = [];
    let index = 0;
    while (index < places.length) {
      const { block, start } = places[index];
      let content = Fragment.empty;
      let cursor = 0;
      for (; index < places.length && places[index].block === block && places[index].start === start; index++) {
        const step = this.replacements[index];
        content = content.append(block.content.cut(cursor, step.from - start)).append(step.slice.content);
        cursor = step.to - start;
      }
      content = content.append(block.content.cut(cursor));
      if (!block.type.validContent(content)) return null;
      edits.push({ pos: start - 1, node: block.copy(content) });
    }
    return rebuildWithBlocks(doc, edits);
  }
}

export interface TextBlockPlace {
  block: ProseMirrorNode;
  /** Position where the block's content starts. */
  start: number;
}

/**
 * The text block holding each of a sorted list of ranges, found in one walk over the document, or
 * null when a range is not inside a single text block made of leaves. Looking each position up on
 * its own would cost a scan of the top-level blocks per range.
 */
export function locateInTextBlocks(doc: ProseMirrorNode, steps: readonly { from: number; to: number }[]): TextBlockPlace[] | null {
  const places: TextBlockPlace[] = [];
  let failed = false;
  doc.descendants((node, pos) => {
    if (failed || places.length === steps.length) return false;
    const next = steps[places.length];
    if (next.from >= pos + node.nodeSize) return false;
    if (next.from <= pos || !node.isTextblock) {
      // Starting before this node means starting between blocks.
      if (next.from <= pos || node.isLeaf) failed = true;
      return !failed;
    }
    const start = pos + 1;
    const end = start + node.content.size;
    let leavesOnly = true;
    node.forEach((child) => {
      if (!child.isLeaf) leavesOnly = false;
    });
    while (places.length < steps.length && steps[places.length].from <= end) {
      if (!leavesOnly || steps[places.length].to > end) failed = true;
      places.push({ block: node, start });
    }
    return false;
  });
  return failed || places.length < steps.length ? null : places;
}

/** The document with the given text blocks swapped in; untouched nodes are reused as they are. */
function rebuildWithBlocks(doc: ProseMirrorNode, edits: readonly BlockEdit[]): ProseMirrorNode {
  let next = 0;
  const rebuild = (node: ProseMirrorNode, contentStart: number): Fragment => {
    const children: ProseMirrorNode[] = [];
    node.forEach((child, offset) => {
      const pos = contentStart + offset;
      const end = pos + child.nodeSize;
      if (next < edits.length && edits[next].pos === pos) {
        children.push(edits[next].node);
        next++;
      } else if (next < edits.length && edits[next].pos < end) {
        children.push(child.copy(rebuild(child, pos + 1)));
      } else {
        children.push(child);
      }
    });
    return Fragment.fromArray(children);
  };
  return doc.copy(rebuild(doc, 0));
}

Step.jsonID(BATCH_REPLACE_STEP_ID, BatchReplaceStep);
