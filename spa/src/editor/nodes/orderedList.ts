import { OrderedList as BaseOrderedList } from '@tiptap/extension-list';
import { listMarkerParity, writeListItems } from '../markdown/lists';
import { listTightAttribute } from './bulletList';

/** Numbers right-aligned to the widest one; ")" after an odd run of ordered lists keeps them apart. */
export function orderedMarkers(start: number, count: number, precedingOrderedLists: number): string[] {
  const delimiter = precedingOrderedLists % 2 === 1 ? ')' : '.';
  const width = String(start + count - 1).length;
  return Array.from({ length: count }, (_, i) => `${String(start + i).padStart(width, ' ')}${delimiter} `);
}

export const OrderedList = BaseOrderedList.extend({
  addAttributes() {
    return { ...this.parent?.(), ...listTightAttribute };
  },
  toMarkdown: {
    block: (node, context, preceding) => {
      const start = Number.isInteger(node.attrs.start) ? Number(node.attrs.start) : 1;
      return writeListItems(node, context, orderedMarkers(start, node.childCount, listMarkerParity(node, preceding)));
    },
  },
});
