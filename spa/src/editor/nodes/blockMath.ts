import { Node, mergeAttributes } from '@tiptap/core';
import { latexAttribute } from './inlineMath';

/**
 * The three-line form; a blank formula is not written, as it would not read back as math.
 * A one-line formula that is itself "$$" would close the block early, so it keeps the
 * one-line form.
 */
export function blockMathSource(latex: string): string {
  const trimmed = latex.trim();
  if (trimmed === '') return '';
  return trimmed === '$$' ? `$$${trimmed}$$` : `$$\n${trimmed}\n$$`;
}

export const BlockMath = Node.create({
  name: 'blockMath',
  group: 'block',
  atom: true,
  selectable: true,

  addAttributes() {
    return latexAttribute;
  },

  parseHTML() {
    return [{ tag: 'div[data-type="block-math"]' }];
  },

  renderHTML({ node, HTMLAttributes }) {
    return ['div', mergeAttributes({ 'data-type': 'block-math' }, HTMLAttributes), node.attrs.latex];
  },

  toMarkdown: {
    block: (node) => blockMathSource(String(node.attrs.latex ?? '')),
  },
});
