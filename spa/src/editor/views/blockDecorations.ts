import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { DecorationSet, type Decoration } from '@tiptap/pm/view';

/**
 * Decoration sets for bodies with tens of thousands of top-level blocks.
 *
 * `DecorationSet.create` and `add` look through every given decoration once for each
 * top-level block, which with 17,000 blocks and a few thousand decorations costs a large part
 * of a second. Here each top-level block's decorations form their own set (cheap: a block has
 * few children), and the document's set only lists those block sets by position, in one pass.
 *
 * The document-level set is put together the way the framework builds its own: block sets
 * keyed by start and end under an empty local list. Its constructor is internal to the
 * framework, so the tests compare what this builds with `DecorationSet.create`.
 */
type DecorationSetConstructor = new (local: readonly Decoration[], children: ReadonlyArray<number | DecorationSet>) => DecorationSet;
const InternalDecorationSet = DecorationSet as unknown as DecorationSetConstructor;

/**
 * Each top-level block's own set (`DecorationSet.create` on the block, positions counted from the
 * start of the block's content; a block without decorations answers null or the empty set),
 * placed: the start, end and set of each block that has some, in document order, as
 * `decorationSetOfBlocks` takes them.
 */
export function placedBlockSets(
  doc: ProseMirrorNode,
  blockSet: (block: ProseMirrorNode, pos: number, index: number) => DecorationSet | null,
): Array<number | DecorationSet> {
  const children: Array<number | DecorationSet> = [];
  doc.forEach((block, pos, index) => {
    const set = block.isLeaf ? null : blockSet(block, pos, index);
    if (set && set !== DecorationSet.empty) children.push(pos, pos + block.nodeSize, set);
  });
  return children;
}

/**
 * The document's decoration set from block sets already placed: the start, end and set of each
 * top-level block that has decorations, in document order (as `placedBlockSets` lists them).
 */
export function decorationSetOfBlocks(children: ReadonlyArray<number | DecorationSet>): DecorationSet {
  return children.length === 0 ? DecorationSet.empty : new InternalDecorationSet([], children);
}

/**
 * A set holding only node decorations of the document's children. The framework asks each
 * child for its share (`forChild`) by looking through all of the set's own decorations for
 * inline ones reaching into it; node decorations of children never give a child anything, so
 * that look, once per child and decoration (a few million steps a keystroke in a long body),
 * is left out.
 */
class TopLevelNodeDecorationSet extends InternalDecorationSet {
  override forChild(): DecorationSet {
    return DecorationSet.empty;
  }
}

/**
 * The set of decorations that each cover one whole top-level block (node decorations of the
 * document's children), given in document order: they are the set's own list, as
 * `DecorationSet.create` would file them, without its pass over every block.
 */
export function topLevelDecorationSet(decorations: readonly Decoration[]): DecorationSet {
  return decorations.length === 0 ? DecorationSet.empty : new TopLevelNodeDecorationSet(decorations, []);
}
