import { TaskList as BaseTaskList } from '@tiptap/extension-list';
import { writeBulletItems } from './bulletList';

export const TaskList = BaseTaskList.extend({
  toMarkdown: {
    block: (node, context, preceding) =>
      writeBulletItems(node, context, preceding, (item) => (item.attrs.checked ? '[x] ' : '[ ] ')),
  },
});
