import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';

/** The one top-level block a change stayed inside: as it was, as it is, and where it starts. */
export interface BlockEdit {
  before: ProseMirrorNode;
  after: ProseMirrorNode;
  start: number;
}

/**
 * The top-level block that a one-step change of one range (typing, most deletions) stayed
 * inside; null for any other change. Listeners that keep a per-block summary of a long body use
 * it to move that summary along instead of reading every block again.
 */
export function editInsideOneBlock(tr: Transaction): BlockEdit | null {
  if (tr.steps.length !== 1 || tr.before.childCount !== tr.doc.childCount) return null;
  const ranges: number[] = [];
  tr.mapping.maps[0].forEach((oldStart, oldEnd) => ranges.push(oldStart, oldEnd));
  if (ranges.length !== 2) return null;
  const $old = tr.before.resolve(ranges[0]);
  if ($old.depth < 1 || ranges[1] > $old.end(1)) return null;
  const $new = tr.doc.resolve(tr.mapping.map(ranges[0], -1));
  if ($new.depth < 1 || $new.index(0) !== $old.index(0)) return null;
  return { before: $old.node(1), after: $new.node(1), start: $old.before(1) };
}
