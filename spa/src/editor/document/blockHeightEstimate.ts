import type { Node as ProseMirrorNode } from '@tiptap/pm/model';

/** Lines a block without text of its own (an image, a rule, a formula) is taken to fill. */
const ATOM_LINES: Record<string, number> = { image: 12, horizontalRule: 2, blockMath: 3 };
const OTHER_ATOM_LINES = 2;
/** The gap between two blocks, in lines. */
const BLOCK_GAP_LINES = 1;

/**
 * How many lines a block roughly fills at `charsPerLine` characters per line: text wraps,
 * code keeps its own lines, a table row is as tall as its tallest cell, and containers
 * stack their children. Good enough to size a block never shown; the editor calibrates it
 * against the blocks it has measured.
 */
export function estimatedLines(node: ProseMirrorNode, charsPerLine: number): number {
  if (node.isTextblock) {
    const text = node.textContent;
    if (node.type.spec.code) return text.split('\n').length;
    let lines = Math.max(1, Math.ceil(text.length / charsPerLine));
    node.forEach((child) => {
      if (child.isAtom && !child.isText) lines += child.type.name === 'image' ? ATOM_LINES.image : 0;
    });
    return lines;
  }
  if (node.isAtom || node.isLeaf) return ATOM_LINES[node.type.name] ?? OTHER_ATOM_LINES;
  if (node.type.spec.tableRole === 'row') {
    let tallest = 1;
    node.forEach((cell) => {
      tallest = Math.max(tallest, estimatedLines(cell, Math.max(8, Math.floor(charsPerLine / Math.max(1, node.childCount)))));
    });
    return tallest;
  }
  let lines = 0;
  node.forEach((child, _offset, index) => {
    lines += estimatedLines(child, charsPerLine) + (index > 0 ? BLOCK_GAP_LINES / 2 : 0);
  });
  return Math.max(1, lines);
}

/** A top-level block's estimated height in pixels, gap to the next block included. */
export function estimatedBlockHeight(node: ProseMirrorNode, charsPerLine: number, linePx: number): number {
  return (estimatedLines(node, charsPerLine) + BLOCK_GAP_LINES) * linePx;
}
