import type { Editor } from '@tiptap/core';
import { afterEach, expect, it } from 'vitest';
import { select, surfaceEditor, typeText } from './surfaceHarness';

let editor: Editor;
afterEach(() => editor?.destroy());

it('keeps a task checkbox named after its text and showing its state through edits and toggles', () => {
  editor = surfaceEditor('- [ ] buy milk\n- [x] done');
  const boxes = () => [...editor.view.dom.querySelectorAll<HTMLInputElement>('li input[type="checkbox"]')];
  const named = () => boxes().map((box) => [box.getAttribute('aria-label'), box.checked, box.closest('li')!.dataset.checked]);
  expect(named()).toEqual([
    ['Task item checkbox for buy milk', false, 'false'],
    ['Task item checkbox for done', true, 'true'],
  ]);
  // Typing changes the item's text only.
  let end = 0;
  editor.state.doc.descendants((node, pos) => {
    if (node.isText && node.text === 'buy milk') end = pos + node.nodeSize;
  });
  select(editor, end);
  typeText(editor, ' now');
  // Toggling changes its attributes.
  boxes()[1].click();
  expect(named()).toEqual([
    ['Task item checkbox for buy milk now', false, 'false'],
    ['Task item checkbox for done', false, 'false'],
  ]);
});
