import { Node, mergeAttributes } from '@tiptap/core';

export const latexAttribute = {
  latex: {
    default: '',
    parseHTML: (element: HTMLElement) => element.getAttribute('data-latex') ?? '',
    renderHTML: (attributes: Record<string, unknown>) => ({ 'data-latex': String(attributes.latex ?? '') }),
  },
};

/** The formula as written between single dollars; blank formulas are not written at all. */
export function inlineMathSource(latex: string): string {
  // The reader refuses line breaks and whitespace at either end of the formula.
  const trimmed = latex.replace(/[\r\n]+/g, ' ').trim();
  return trimmed === '' ? '' : `$${trimmed}$`;
}

export const InlineMath = Node.create({
  name: 'inlineMath',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,

  addAttributes() {
    return latexAttribute;
  },

  parseHTML() {
    return [{ tag: 'span[data-type="inline-math"]' }];
  },

  renderHTML({ node, HTMLAttributes }) {
    return ['span', mergeAttributes({ 'data-type': 'inline-math' }, HTMLAttributes), node.attrs.latex];
  },

  toMarkdown: {
    inline: (node) => inlineMathSource(String(node.attrs.latex ?? '')),
  },
});
