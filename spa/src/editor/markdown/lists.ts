import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { MarkdownWriteContext } from './types';

const BULLET_KIND = new Set(['bulletList', 'taskList']);
const ALWAYS_LOOSE = new Set(['taskList']);

export function isListNode(node: ProseMirrorNode): boolean {
  return BULLET_KIND.has(node.type.name) || node.type.name === 'orderedList';
}

/**
 * Whether a list that could be written tight would still be read as loose when written
 * loose: only a paragraph element tells the reader so, and the reader makes none for a
 * list without blank lines or without text in its items' paragraphs.
 */
function readsLooseWhenWrittenLoose(list: ProseMirrorNode): boolean {
  let blankLines = list.childCount > 1;
  let text = false;
  list.forEach((item) => {
    let written = 0;
    item.forEach((child) => {
      if (!writesNothing(child)) written++;
    });
    if (written > 1) blankLines = true;
    if (item.firstChild && !writesNothing(item.firstChild)) text = true;
  });
  return blankLines && text;
}

// Documents are immutable, so a list's answer holds for every later write.
const tightness = new WeakMap<ProseMirrorNode, boolean>();

/**
 * Whether a list is written tight. A tight item's later blocks join its paragraph without
 * a blank line, which only a list that can interrupt a paragraph survives, and a list is
 * read as tight when no paragraph element lies anywhere inside it.
 */
export function writesTight(list: ProseMirrorNode): boolean {
  let tight = tightness.get(list);
  if (tight === undefined) {
    tight = computeTightness(list);
    tightness.set(list, tight);
  }
  return tight;
}

function computeTightness(list: ProseMirrorNode): boolean {
  if (ALWAYS_LOOSE.has(list.type.name)) return false;
  let tight = true;
  list.forEach((item) => {
    item.forEach((child, _offset, index) => {
      if (index === 0) return;
      // CommonMark lets a list interrupt a paragraph only when it does not start with an
      // empty item, and an ordered one only when it starts at 1.
      const interrupts =
        isListNode(child) &&
        (child.type.name !== 'orderedList' || Number(child.attrs.start) === 1) &&
        !(child.firstChild?.firstChild && writesNothing(child.firstChild.firstChild));
      if (!interrupts || !writesTight(child)) tight = false;
    });
  });
  if (!tight) return false;
  return list.attrs.tight !== false || !readsLooseWhenWrittenLoose(list);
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

/**
 * The one thing a list's written text takes from its place: whether an odd number of
 * lists that CommonMark would merge with it (bullet-marked lists for bullet and task
 * lists, ordered lists for an ordered one) stand right before it. Adjacent lists switch
 * markers on that parity.
 */
export function listMarkerParity(list: ProseMirrorNode, preceding: readonly ProseMirrorNode[]): 0 | 1 {
  const sameKind = isBulletKind(list) ? isBulletKind : (node: ProseMirrorNode) => node.type === list.type;
  return precedingRun(preceding, sameKind) % 2 === 1 ? 1 : 0;
}

function writesNothing(node: ProseMirrorNode): boolean {
  if (!node.isTextblock) return false;
  let empty = true;
  node.forEach((child) => {
    if (child.isText ? child.text!.trim() !== '' : child.type.name !== 'hardBreak') empty = false;
  });
  return empty;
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
    const indent = ' '.repeat(marker.length);
    const indented = (line: string) => (line === '' ? '' : indent + line);
    const lines = content.split('\n');
    if (item.firstChild && writesNothing(item.firstChild)) {
      // The item's text is empty: its blocks start on the next line, or a nested list
      // would be read as the item's text ("- [ ] - a"); after a task box, which is read as
      // a paragraph, only a blank line keeps every kind of block apart from it.
      const prefix = itemPrefix(item);
      const head = (marker + prefix).trimEnd();
      items.push(`${head}${prefix === '' ? '\n' : '\n\n'}${lines.map(indented).join('\n')}`);
      return;
    }
    items.push([marker + itemPrefix(item) + lines[0], ...lines.slice(1).map(indented)].join('\n'));
  });
  return items.join(tight ? '\n' : '\n\n');
}
