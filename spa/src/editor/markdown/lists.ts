import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { MarkdownWriteContext } from './types';

const BULLET_KIND = new Set(['bulletList', 'taskList']);
const ALWAYS_LOOSE = new Set(['taskList']);

export function isListNode(node: ProseMirrorNode): boolean {
  return BULLET_KIND.has(node.type.name) || node.type.name === 'orderedList';
}

/**
 * Whether a list can be written tight and read back tight. A list is read as tight only
 * when no paragraph element lies anywhere inside it, and a tight item's later blocks join
 * its paragraph without a blank line, which only a list that can interrupt a paragraph
 * survives.
 */
export function writesTight(list: ProseMirrorNode): boolean {
  if (ALWAYS_LOOSE.has(list.type.name) || list.attrs.tight === false) return false;
  let tight = true;
  list.forEach((item) => {
    item.forEach((child, _offset, index) => {
      if (index === 0) return;
      const interrupts = isListNode(child) && (child.type.name !== 'orderedList' || Number(child.attrs.start) === 1);
      if (!interrupts || !writesTight(child)) tight = false;
    });
  });
  return tight;
}

/** Consecutive written siblings right before a list that CommonMark would merge into it. */
export function precedingRun(preceding: readonly ProseMirrorNode[], sameKind: (node: ProseMirrorNode) => boolean): number {
  let count = 0;
  for (let i = preceding.length - 1; i >= 0 && sameKind(preceding[i]); i--) count++;
  return count;
}

export function isBulletKind(node: ProseMirrorNode): boolean {
  return BULLET_KIND.has(node.type.name);
}

/** Writes the items under their markers; later lines are indented by the marker's width. */
export function writeListItems(
  list: ProseMirrorNode,
  context: MarkdownWriteContext,
  markers: readonly string[],
  itemPrefix: (item: ProseMirrorNode) => string = () => '',
): string {
  const tight = writesTight(list);
  const items: string[] = [];
  list.forEach((item, _offset, index) => {
    const marker = markers[index];
    const content = context.blocks(item, { tight });
    if (content === '') {
      items.push((marker + itemPrefix(item)).trimEnd());
      return;
    }
    const body = itemPrefix(item) + content;
    const indent = ' '.repeat(marker.length);
    const lines = body.split('\n').map((line, lineIndex) => {
      if (lineIndex === 0) return marker + line;
      return line === '' ? '' : indent + line;
    });
    items.push(lines.join('\n'));
  });
  return items.join(tight ? '\n' : '\n\n');
}
