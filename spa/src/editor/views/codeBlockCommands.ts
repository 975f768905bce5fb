import type { EditorState, Transaction } from '@tiptap/pm/state';
import { AllSelection, NodeSelection, TextSelection } from '@tiptap/pm/state';
import { indentCode, outdentCode, type CodeEdit } from './codeIndentation';

export const CODE_BLOCK_NODE = 'codeBlock';

/** The code block holding the whole selection, with the selection as offsets into its text. */
function selectionInCodeBlock(state: EditorState): { start: number; end: number; edit: CodeEdit } | null {
  const { $from, $to } = state.selection;
  if ($from.parent.type.name !== CODE_BLOCK_NODE || !$from.sameParent($to)) return null;
  const start = $from.start();
  return { start, end: $from.end(), edit: { text: $from.parent.textContent, from: $from.pos - start, to: $to.pos - start } };
}

function replaceCode(state: EditorState, start: number, end: number, before: string, after: CodeEdit): Transaction {
  const tr = state.tr;
  if (after.text !== before) {
    tr.replaceWith(start, end, after.text ? state.schema.text(after.text) : []);
  }
  return tr.setSelection(TextSelection.create(tr.doc, start + after.from, start + after.to));
}

function indentCommand(transform: (edit: CodeEdit) => CodeEdit) {
  return (state: EditorState, dispatch?: (tr: Transaction) => void): boolean => {
    const found = selectionInCodeBlock(state);
    if (!found) return false;
    dispatch?.(replaceCode(state, found.start, found.end, found.edit.text, transform(found.edit)).scrollIntoView());
    return true;
  };
}

export const indentCodeBlock = indentCommand(indentCode);
export const outdentCodeBlock = indentCommand(outdentCode);

/** Mod+A: the block's code first; the whole document once the code is already selected or empty. */
export function selectAllInCodeBlock(state: EditorState, dispatch?: (tr: Transaction) => void): boolean {
  const found = selectionInCodeBlock(state);
  if (!found) return false;
  const { text, from, to } = found.edit;
  const whole = from === 0 && to === text.length;
  const selection = text.length === 0 || whole ? new AllSelection(state.doc) : TextSelection.create(state.doc, found.start, found.end);
  dispatch?.(state.tr.setSelection(selection));
  return true;
}

/** Backspace at the very start of a code block, or in an empty one, turns it into a paragraph. */
export function codeBlockToParagraphAtStart(state: EditorState, dispatch?: (tr: Transaction) => void): boolean {
  const { $from, empty } = state.selection;
  if (!empty || $from.parent.type.name !== CODE_BLOCK_NODE) return false;
  if ($from.parentOffset !== 0 && $from.parent.content.size !== 0) return false;
  const paragraph = state.schema.nodes.paragraph;
  dispatch?.(state.tr.setBlockType($from.before(), $from.after(), paragraph));
  return true;
}

/** The plain code of a selected code block, or of a selection within one code block. */
export function selectedCodeBlockText(state: EditorState): string | null {
  const { selection } = state;
  if (selection instanceof NodeSelection && selection.node.type.name === CODE_BLOCK_NODE) return selection.node.textContent;
  const { $from, $to } = selection;
  if (selection.empty || $from.parent.type.name !== CODE_BLOCK_NODE || !$from.sameParent($to)) return null;
  return state.doc.textBetween($from.pos, $to.pos, '\n', '\n');
}
