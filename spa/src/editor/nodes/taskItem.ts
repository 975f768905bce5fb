import { TaskItem as BaseTaskItem } from '@tiptap/extension-list';

// Written by its task list, which puts the box after the marker.
export const TaskItem = BaseTaskItem.configure({ nested: true });
