import { TaskList as BaseTaskList } from '@tiptap/extension-list';
import { writeListItems } from '../markdown/lists';
import { bulletMarker } from './bulletList';

export const TaskList = BaseTaskList.extend({
  toMarkdown: {
    block: (node, context, preceding) => {
      const marker = bulletMarker(preceding);
      return writeListItems(
        node,
        context,
        Array.from({ length: node.childCount }, () => marker),
        (item) => (item.attrs.checked ? '[x] ' : '[ ] '),
      );
    },
  },
});
