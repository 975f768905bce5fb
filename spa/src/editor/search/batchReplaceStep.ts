import { Fragment, Slice, type Node as ProseMirrorNode, type Schema } from '@tiptap/pm/model';
import { ReplaceStep, Step, StepMap, StepResult, type Mappable } from '@tiptap/pm/transform';
import { BatchStepMap } from './batchStepMap';

export const BATCH_REPLACE_STEP_ID = 'vantrelBatchReplace';
export const MAX_BATCH_REPLACEMENTS = 16384;

const INVALID_REPLACEMENTS = 'Invalid or overlapping batch replacements';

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
  constructor(readonly replacements: readonly ReplaceStep[]) {
    super();
  }

  apply(doc: ProseMirrorNode): StepResult {
    if (!this.isWellFormed(doc)) return StepResult.fail(INVALID_REPLACEMENTS);
    const rebuilt = this.applyInTextBlocks(doc);
    if (rebuilt) return StepResult.ok(rebuilt);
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
    let shift = 0;
    const inverted = this.replacements.map((step) => {
      const from = step.from + shift;
      shift += step.slice.size - (step.to - step.from);
      return new ReplaceStep(from, from + step.slice.size, doc.slice(step.from, step.to));
    });
    return new BatchReplaceStep(inverted);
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

  /** The fast path: every replacement lies inside one text block made of leaves. */
  private applyInTextBlocks(doc: ProseMirrorNode): ProseMirrorNode | null {
    const edits: BlockEdit[] = [];
    let index = 0;
    const steps = this.replacements;
    while (index < steps.length) {
      const first = steps[index];
      if (first.slice.openStart > 0 || first.slice.openEnd > 0) return null;
      const $from = doc.resolve(first.from);
      const block = $from.parent;
      if (!block.isTextblock) return null;
      const blockStart = $from.start();
      const blockEnd = blockStart + block.content.size;
      let content = Fragment.empty;
      let cursor = 0;
      while (index < steps.length && steps[index].from <= blockEnd && steps[index].from >= blockStart) {
        const step = steps[index];
        if (step.to > blockEnd || step.slice.openStart > 0 || step.slice.openEnd > 0) return null;
        content = content.append(block.content.cut(cursor, step.from - blockStart)).append(step.slice.content);
        cursor = step.to - blockStart;
        index++;
      }
      content = content.append(block.content.cut(cursor));
      let leavesOnly = true;
      block.forEach((child) => {
        if (!child.isLeaf) leavesOnly = false;
      });
      if (!leavesOnly || !block.type.validContent(content)) return null;
      edits.push({ pos: blockStart - 1, node: block.copy(content) });
    }
    return rebuildWithBlocks(doc, edits);
  }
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
