import { Fragment, Mark, Slice, type Node as ProseMirrorNode, type Schema } from '@tiptap/pm/model';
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
  /** The text blocks of `after` holding what the replacements put in, if known: where the inverse's replacements lie. */
  placesAfter?: TextBlockPlace[];
}

/** Where the replacements lie in a document, as found by whoever built the step over it. */
interface Located {
  doc: ProseMirrorNode;
  places: TextBlockPlace[] | null;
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
  private restores: Application | null = null;
  /** Set once, by `located`: spares the first application its walk of the document. */
  private located: Located | null = null;
  private list: readonly ReplaceStep[] | null;
  /**
   * On the inverse of a large batch: its replacements, made when first asked for (an undo that
   * meets exactly the document it restores never needs them), the map's ranges meanwhile, and
   * the step it inverts, whose own replacements redo it.
   */
  private pending: { replacements: () => readonly ReplaceStep[]; ranges: readonly number[]; inverts: BatchReplaceStep } | null = null;

  constructor(replacements: readonly ReplaceStep[]) {
    super();
    this.list = replacements;
  }

  get replacements(): readonly ReplaceStep[] {
    if (!this.list) {
      this.list = this.pending!.replacements();
      this.pending = { ...this.pending!, replacements: () => this.list! };
    }
    return this.list;
  }

  /** A step over `doc` whose replacements are known to lie in `places` (as `locateInTextBlocks` finds them). */
  static located(replacements: readonly ReplaceStep[], doc: ProseMirrorNode, places: TextBlockPlace[] | null): BatchReplaceStep {
    const step = new BatchReplaceStep(replacements);
    step.located = { doc, places };
    return step;
  }

  apply(doc: ProseMirrorNode): StepResult {
    if (this.restores?.before === doc) {
      this.applied = { ...this.restores };
      return StepResult.ok(this.restores.after);
    }
    if (!this.isWellFormed(doc)) return StepResult.fail(INVALID_REPLACEMENTS);
    const places = this.located?.doc === doc ? this.located.places : locateInTextBlocks(doc, this.replacements);
    this.located = null;
    const rebuilt = this.applyInTextBlocks(doc, places);
    const result = rebuilt ? StepResult.ok(rebuilt.doc) : this.applyOneByOne(doc);
    if (result.doc && this.replacements.length >= REMEMBERED_BATCH) {
      this.applied = { before: doc, after: result.doc, places, placesAfter: rebuilt?.placesAfter };
    }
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
    let ranges = this.pending?.ranges;
    if (!ranges) {
      const own: number[] = [];
      for (const step of this.replacements) own.push(step.from, step.to - step.from, step.slice.size);
      ranges = own;
    }
    return ranges.length === 0 ? StepMap.empty : new BatchStepMap(ranges);
  }

  invert(doc: ProseMirrorNode): BatchReplaceStep {
    const applied = this.applied?.before === doc ? this.applied : null;
    if (!applied) return new BatchReplaceStep(this.invertedReplacements(doc, undefined));
    // The inverse of an inverse that restored `doc` is the step it inverted, over the same two documents.
    const redone = this.pending && this.pending.inverts;
    const inverse = redone ? new BatchReplaceStep(redone.replacements) : new BatchReplaceStep([]);
    if (!redone) {
      const ranges: number[] = [];
      let shift = 0;
      for (const step of this.replacements) {
        ranges.push(step.from + shift, step.slice.size, step.to - step.from);
        shift += step.slice.size - (step.to - step.from);
      }
      inverse.list = null;
      inverse.pending = { replacements: () => this.invertedReplacements(doc, applied.places), ranges, inverts: this };
    }
    inverse.restores = { before: applied.after, after: doc, places: applied.placesAfter, placesAfter: applied.places ?? undefined };
    return inverse;
  }

  /** Replacements that put back what this step's replaced in `doc`, found in `places` when known. */
  private invertedReplacements(doc: ProseMirrorNode, known: TextBlockPlace[] | null | undefined): ReplaceStep[] {
    const places = known !== undefined ? known : locateInTextBlocks(doc, this.replacements);
    let shift = 0;
    return this.replacements.map((step, index) => {
      const from = step.from + shift;
      shift += step.slice.size - (step.to - step.from);
      const place = places?.[index];
      // Inside one text block the replaced slice is that block's cut content, as the document would slice it.
      const replaced = place ? new Slice(place.block.content.cut(step.from - place.start, step.to - place.start), 0, 0) : doc.slice(step.from, step.to);
      return new ReplaceStep(from, from + step.slice.size, replaced);
    });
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

  /**
   * The fast path: every replacement lies inside one text block made of leaves (`places`, in
   * `doc`). Answers the new document and the rebuilt blocks holding each replacement's result.
   */
  private applyInTextBlocks(
    doc: ProseMirrorNode,
    places: readonly TextBlockPlace[] | null,
  ): { doc: ProseMirrorNode; placesAfter: TextBlockPlace[] } | null {
    if (!places || this.replacements.some((step) => step.slice.openStart > 0 || step.slice.openEnd > 0)) return null;
    const edits: BlockEdit[] = [];
    const placesAfter: TextBlockPlace[] = [];
    let shift = 0;
    let index = 0;
    while (index < places.length) {
      const { block, start } = places[index];
      const first = index;
      while (index < places.length && places[index].block === block && places[index].start === start) index++;
      const retexted = retextedContent(block, start, this.replacements, first, index);
      const content = retexted ?? replacedContent(block, start, this.replacements, first, index);
      // Text put in with its own node's marks keeps the block's node types and marks: still valid.
      if (!retexted && !block.type.validContent(content)) return null;
      const node = block.copy(content);
      edits.push({ pos: start - 1, node });
      const placeAfter = { block: node, start: start + shift };
      for (let at = first; at < index; at++) placesAfter.push(placeAfter);
      shift += content.size - block.content.size;
    }
    return { doc: rebuildWithBlocks(doc, edits), placesAfter };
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
  /** Places the steps that start inside `node`'s children; false when one does not lie in a single text block of leaves. */
  const visit = (node: ProseMirrorNode, contentStart: number): boolean => {
    for (let index = 0, pos = contentStart; index < node.childCount && places.length < steps.length; index++) {
      const child = node.child(index);
      const end = pos + child.nodeSize;
      const next = steps[places.length];
      if (next.from >= end) {
        pos = end;
        continue;
      }
      // Starting at or before a child's opening means starting between blocks.
      if (next.from <= pos || child.isLeaf) return false;
      if (child.isTextblock) {
        const start = pos + 1;
        const contentEnd = end - 1;
        const onlyLeaves = leavesOnly(child);
        while (places.length < steps.length && steps[places.length].from <= contentEnd) {
          if (!onlyLeaves || steps[places.length].to > contentEnd) return false;
          places.push({ block: child, start });
        }
      } else if (!visit(child, pos + 1)) {
        return false;
      }
      pos = end;
    }
    return true;
  };
  return visit(doc, 0) && places.length === steps.length ? places : null;
}

/** Whether every child of the node is a leaf (text and inline atoms), as the fast path needs. */
export function leavesOnly(node: ProseMirrorNode): boolean {
  for (let index = 0; index < node.childCount; index++) if (!node.child(index).isLeaf) return false;
  return true;
}

/**
 * A text block's content with the replacements `first` to `end` put in, when each one swaps part
 * of a single text node for text with that node's marks (or for nothing) and no node is emptied:
 * each changed text node is rewritten once, with no pieces cut and joined again. Null otherwise.
 */
function retextedContent(block: ProseMirrorNode, start: number, replacements: readonly ReplaceStep[], first: number, end: number): Fragment | null {
  const children: ProseMirrorNode[] = [];
  let child = 0;
  let childStart = start;
  for (let index = first; index < end; ) {
    // The text node holding this replacement; the ones before it are kept as they are.
    const from = replacements[index].from;
    let node = block.maybeChild(child);
    while (node && childStart + node.nodeSize <= from) {
      children.push(node);
      childStart += node.nodeSize;
      node = block.maybeChild(++child);
    }
    if (!node?.isText) return null;
    const text = node.text!;
    const childEnd = childStart + text.length;
    const pieces: string[] = [];
    let cursor = 0;
    for (; index < end && replacements[index].from < childEnd; index++) {
      const { from: at, to, slice } = replacements[index];
      if (to > childEnd || slice.content.childCount > 1 || slice.openStart > 0 || slice.openEnd > 0) return null;
      const inserted = slice.content.firstChild;
      if (inserted && !(inserted.isText && Mark.sameSet(inserted.marks, node.marks))) return null;
      pieces.push(text.slice(cursor, at - childStart), inserted ? inserted.text! : '');
      cursor = to - childStart;
    }
    pieces.push(text.slice(cursor));
    const replaced = pieces.join('');
    if (!replaced) return null;
    children.push(block.type.schema.text(replaced, node.marks));
    childStart = childEnd;
    child++;
  }
  for (; child < block.childCount; child++) children.push(block.child(child));
  return Fragment.fromArray(children);
}

/**
 * A text block's content with the replacements `first` to `end` (all inside it, in order) put in:
 * the untouched children reused, those cut by a replacement cut, and the pieces joined once.
 */
function replacedContent(block: ProseMirrorNode, start: number, replacements: readonly ReplaceStep[], first: number, end: number): Fragment {
  const pieces: ProseMirrorNode[] = [];
  let child = 0;
  let childStart = 0;
  /** Copies the block's content between two offsets; `from` never goes back. */
  const copy = (from: number, to: number) => {
    for (; child < block.childCount && from < to; child++) {
      const node = block.child(child);
      const childEnd = childStart + node.nodeSize;
      if (childEnd <= from) {
        childStart = childEnd;
        continue;
      }
      if (childStart >= to) return;
      pieces.push(from <= childStart && childEnd <= to ? node : node.cut(Math.max(from, childStart) - childStart, Math.min(to, childEnd) - childStart));
      if (childEnd > to) return;
      childStart = childEnd;
    }
  };
  let cursor = 0;
  for (let index = first; index < end; index++) {
    const { from, to, slice } = replacements[index];
    copy(cursor, from - start);
    slice.content.forEach((node) => pieces.push(node));
    cursor = to - start;
  }
  copy(cursor, block.content.size);
  return Fragment.fromArray(pieces);
}

type FragmentConstructor = new (content: readonly ProseMirrorNode[], size: number) => Fragment;
const SizedFragment = Fragment as unknown as FragmentConstructor;

/**
 * A fragment of block nodes whose total size is known. `Fragment.fromArray` adds up every
 * child's size and looks for text nodes to join, a pass over the whole top level of a long body
 * for each replace-all; blocks are never joined, and the size follows from the sizes the edits
 * changed. The constructor taking the size is internal to the framework, so the tests compare
 * the documents built here with the framework's own replacing.
 */
function fragmentOfBlocks(children: readonly ProseMirrorNode[], size: number): Fragment {
  return new SizedFragment(children, size);
}

/**
 * The document with the given text blocks swapped in; untouched nodes are reused as they are.
 * Each node holding an edit is found by position among its parent's children, which long
 * fragments answer by a search over their children's starts: the top level of a long body is
 * not walked block by block.
 */
function rebuildWithBlocks(doc: ProseMirrorNode, edits: readonly BlockEdit[]): ProseMirrorNode {
  let next = 0;
  /** `node`'s content with the edits before `end` put in; its content starts at `contentStart`. */
  const rebuild = (node: ProseMirrorNode, contentStart: number, end: number): Fragment => {
    const children = node.content.content.slice();
    let size = node.content.size;
    while (next < edits.length && edits[next].pos < end) {
      const { node: child, index, offset } = node.childAfter(edits[next].pos - contentStart);
      const pos = contentStart + offset;
      if (edits[next].pos === pos) children[index] = edits[next++].node;
      else children[index] = child!.copy(rebuild(child!, pos + 1, pos + child!.nodeSize));
      size += children[index].nodeSize - child!.nodeSize;
    }
    return fragmentOfBlocks(children, size);
  };
  return doc.copy(rebuild(doc, 0, doc.content.size));
}

Step.jsonID(BATCH_REPLACE_STEP_ID, BatchReplaceStep);
