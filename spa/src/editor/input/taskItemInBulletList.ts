import { Extension, InputRule } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';

/** "[ ] ", "[x] " or "[] " typed at the start of a text block. */
export const TASK_MARKER_TYPED = /^\s*\[([ xX]?)\]\s$/;

/**
 * Typing the task marker at the start of a bullet item turns that item into a
 * task item ("- [ ] " typed in one go), splitting the list around it. Outside
 * bullet items the task list's own rule applies.
 */
export const TaskItemInBulletList = Extension.create({
  name: 'taskItemInBulletList',
  addInputRules() {
    return [
      new InputRule({
        find: TASK_MARKER_TYPED,
        handler: ({ state, range, match }) => {
          const { schema } = state;
          const $from = state.doc.resolve(range.from);
          if ($from.depth < 3 || $from.parentOffset !== 0 || $from.index(-1) !== 0) return null;
          const item = $from.node(-1);
          const list = $from.node(-2);
          if (item.type.name !== 'listItem' || list.type.name !== 'bulletList') return null;
          const { taskList, taskItem } = schema.nodes;
          if (!taskList || !taskItem) return null;

          const { tr } = state;
          const listPos = $from.before(-2);
          const index = $from.index(-2);
          tr.delete(range.from, range.to);
          const current = tr.doc.nodeAt(listPos)!;
          const items: ProseMirrorNode[] = [];
          current.forEach((child) => items.push(child));
          const checked = match[1].toLowerCase() === 'x';
          const parts: ProseMirrorNode[] = [];
          if (index > 0) parts.push(list.type.create(list.attrs, items.slice(0, index)));
          parts.push(taskList.create(null, taskItem.create({ checked }, items[index].content)));
          if (index < items.length - 1) parts.push(list.type.create(list.attrs, items.slice(index + 1)));
          tr.replaceWith(listPos, listPos + current.nodeSize, parts);
          const before = index > 0 ? parts[0].nodeSize : 0;
          // Inside the task list, the task item and its paragraph.
          tr.setSelection(TextSelection.create(tr.doc, listPos + before + 3));
        },
      }),
    ];
  },
});
