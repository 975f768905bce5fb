import { BulletList as BaseBulletList } from '@tiptap/extension-list';
import { ADDED_PARAGRAPH_ATTRIBUTE } from '../markdown/domPasses';
import { isBulletKind, precedingRun, writeListItems } from '../markdown/lists';

// Lists read with no paragraph element inside are tight.
export const listTightAttribute = {
  tight: {
    default: true,
    parseHTML: (element: HTMLElement) => element.querySelector(`p:not([${ADDED_PARAGRAPH_ATTRIBUTE}])`) === null,
    rendered: false,
  },
};

/** Bullet-kind lists right after another one switch marker, or CommonMark would merge them. */
export function bulletMarker(preceding: readonly import('@tiptap/pm/model').Node[]): string {
  return precedingRun(preceding, isBulletKind) % 2 === 1 ? '+ ' : '- ';
}

export const BulletList = BaseBulletList.extend({
  addAttributes() {
    return { ...this.parent?.(), ...listTightAttribute };
  },
  toMarkdown: {
    block: (node, context, preceding) => {
      const marker = bulletMarker(preceding);
      return writeListItems(
        node,
        context,
        Array.from({ length: node.childCount }, () => marker),
      );
    },
  },
});
