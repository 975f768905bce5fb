import type MarkdownIt from 'markdown-it';
import type StateCore from 'markdown-it/lib/rules_core/state_core.mjs';
import type Token from 'markdown-it/lib/token.mjs';
import { oncePerParser } from './parserGuard';

export const TASK_ITEM_ATTRIBUTE = 'data-task-item';
export const TASK_CHECKED_ATTRIBUTE = 'data-task-checked';
export const CONTAINS_TASKS_ATTRIBUTE = 'data-contains-task-items';

// "[ ] " and "[x] " open a task; a box alone is an empty task, as the writer writes one.
const TASK_BOX = /^\[([ xX])\](?: |$)/;

function parentList(tokens: Token[], itemIndex: number): Token | undefined {
  const level = tokens[itemIndex].level - 1;
  for (let i = itemIndex - 1; i >= 0; i--) {
    if (tokens[i].level === level && tokens[i].type.endsWith('_list_open')) return tokens[i];
  }
  return undefined;
}

function markTaskItems(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 0; i + 2 < tokens.length; i++) {
    if (tokens[i].type !== 'list_item_open' || tokens[i + 1].type !== 'paragraph_open') continue;
    const inline = tokens[i + 2];
    const box = TASK_BOX.exec(inline.content);
    const firstText = inline.children?.[0];
    if (!box || firstText?.type !== 'text' || !firstText.content.startsWith(box[0])) continue;
    firstText.content = firstText.content.slice(box[0].length);
    inline.content = inline.content.slice(box[0].length);
    tokens[i].attrSet(TASK_ITEM_ATTRIBUTE, 'true');
    tokens[i].attrSet(TASK_CHECKED_ATTRIBUTE, box[1] === ' ' ? 'false' : 'true');
    parentList(tokens, i)?.attrSet(CONTAINS_TASKS_ATTRIBUTE, 'true');
  }
}

export const taskLists = oncePerParser((md: MarkdownIt) => {
  md.core.ruler.after('inline', 'task_lists', markTaskItems);
});
