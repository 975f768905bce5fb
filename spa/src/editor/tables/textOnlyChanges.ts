import { Plugin, type EditorState, type Transaction } from '@tiptap/pm/state';
import { BatchReplaceStep } from '../search/batchReplaceStep';

/** True when every step of the transaction changed only the inline content of text blocks. */
function changedTextOnly(tr: Transaction): boolean {
  return tr.steps.every((step, index) => step instanceof BatchReplaceStep && step.changedTextOnly(tr.docs[index]));
}

/**
 * The framework's table editing, spared its look for broken tables after a change that only
 * replaced text inside text blocks (a replace-all over thousands of paragraphs): no table's rows
 * or cells can have changed, and the look would walk every changed block. Its selection
 * clean-up still runs.
 */
export function withTextOnlyChangesSpared(editing: Plugin): Plugin {
  const append = editing.spec.appendTransaction;
  if (!append) return editing;
  return new Plugin({
    ...editing.spec,
    appendTransaction: (transactions, oldState, state) => {
      // Given an old state that holds the new document, the look finds nothing changed.
      const compared: EditorState = transactions.every(changedTextOnly) ? Object.create(oldState, { doc: { value: state.doc } }) : oldState;
      return append.call(editing, transactions, compared, state);
    },
  });
}
