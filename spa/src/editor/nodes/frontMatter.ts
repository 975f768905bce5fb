import { Node } from '@tiptap/core';
import { writeFrontMatter } from '../markdown/frontMatter';

/**
 * Front matter at the start of a body, shown as a block of its own and written back as it
 * was read. It is not edited in place, and the document admits it only as its first block.
 */
export const FrontMatter = Node.create({
  name: 'frontMatter',
  group: 'frontMatter',
  atom: true,
  selectable: true,
  draggable: false,

  addAttributes() {
    return {
      source: {
        default: '',
        parseHTML: (element) => element.textContent ?? '',
        rendered: false,
      },
    };
  },

  parseHTML() {
    // Before the code block's rule for "pre".
    return [{ tag: 'pre[data-type="front-matter"]', priority: 60 }];
  },

  renderHTML({ node }) {
    return ['pre', { 'data-type': 'front-matter', class: 'vt-front-matter' }, String(node.attrs.source ?? '')];
  },

  toMarkdown: {
    block: (node) => writeFrontMatter(String(node.attrs.source ?? '')),
  },
});
