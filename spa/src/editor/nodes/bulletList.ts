import { BulletList as BaseBulletList } from '@tiptap/extension-list';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { listMarkerParity, writeListItems } from '../markdown/lists';
import type { MarkdownWriteContext } from '../markdown/types';

// Lists read with no paragraph element inside are tight.
export const listTightAttribute = {
  tight: {
    default: true,
    parseHTML: (element: HTMLElement) => element.querySelector('p') === null,
    rendered: false,
  },
};

/** Bullet-kind lists right after another one switch marker, or CommonMark would merge them. */
export function bulletMarker(list: ProseMirrorNode, preceding: readonly ProseMirrorNode[]): string {
  return listMarkerParity(list, preceding) === 1 ? '+ ' : '- ';
}

/** Writes a bullet-marked list (bullets and tasks), every item with the same marker. */
export function writeBulletItems(
  node: ProseMirrorNode,
  context: MarkdownWriteContext,
  preceding: readonly ProseMirrorNode[],
  itemPrefix?: (item: ProseMirrorNode) => string,
): string {
  const marker = bulletMarker(node, preceding);
  return writeListItems(
    node,
    context,
    Array.from({ length: node.childCount }, () => marker),
    itemPrefix,
  );
}

export const BulletList = BaseBulletList.extend({
  addAttributes() {
    return { ...this.parent?.(), ...listTightAttribute };
  },
  toMarkdown: {
    block: (node, context, preceding) => writeBulletItems(node, context, preceding),
  },
});
