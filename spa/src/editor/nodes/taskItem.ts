import { TaskItem as BaseTaskItem } from '@tiptap/extension-list';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';

/** The checkbox's accessible name, which names the task by its text. */
function checkboxLabel(node: ProseMirrorNode): string {
  return `Task item checkbox for ${node.textContent || 'empty task item'}`;
}

/**
 * Written by its task list, which puts the box after the marker.
 *
 * The inherited view recomputes every extension's attributes whenever the item is updated,
 * which a change to its text also does: a replace-all touching thousands of items spent most
 * of its time there. An item whose attributes are the same object as before (a node copied
 * around new content keeps them) only needs its checkbox's name brought up to date; its
 * content is redrawn by the editor as usual.
 */
export const TaskItem = BaseTaskItem.extend({
  addNodeView() {
    const inherited = this.parent?.();
    if (!inherited) return null;
    return (props) => {
      const view = inherited(props);
      const update = view.update?.bind(view);
      if (!update) return view;
      // The inherited view puts a label holding the checkbox and a visually hidden name first.
      const checkbox = (view.dom as HTMLElement).querySelector<HTMLInputElement>(':scope > label > input');
      const hiddenName = checkbox?.nextElementSibling ?? null;
      let shown = props.node;
      return {
        ...view,
        update: (node, decorations, innerDecorations) => {
          if (checkbox && hiddenName && node.type === shown.type && node.attrs === shown.attrs) {
            shown = node;
            const label = checkboxLabel(node);
            if (checkbox.getAttribute('aria-label') !== label) {
              checkbox.setAttribute('aria-label', label);
              hiddenName.textContent = label;
            }
            return true;
          }
          const updated = update(node, decorations, innerDecorations);
          if (updated) shown = node;
          return updated;
        },
      };
    };
  },
}).configure({ nested: true, a11y: { checkboxLabel: (node) => checkboxLabel(node) } });
