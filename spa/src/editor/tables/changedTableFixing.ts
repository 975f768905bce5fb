import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Plugin, type EditorState, type Transaction } from '@tiptap/pm/state';
import { TableMap } from '@tiptap/pm/tables';

const isTable = (node: ProseMirrorNode) => node.type.spec.tableRole === 'table';

/** The tables in `node`, itself included; text blocks hold no tables, so their content is not walked. */
function tablesIn(node: ProseMirrorNode, found: ProseMirrorNode[]): void {
  if (isTable(node)) found.push(node);
  if (node.isTextblock || node.isLeaf) return;
  node.forEach((child) => tablesIn(child, found));
}

/** Whether each container seen is or holds a table: an edit asks again only about the nodes it made. */
const holdsTable = new WeakMap<ProseMirrorNode, boolean>();

function hasTable(node: ProseMirrorNode): boolean {
  if (node.isTextblock || node.isLeaf) return false;
  if (isTable(node)) return true;
  let held = holdsTable.get(node);
  if (held === undefined) {
    held = false;
    for (let index = 0; index < node.childCount && !held; index++) held = hasTable(node.child(index));
    holdsTable.set(node, held);
  }
  return held;
}

/**
 * The children of `current` the matching below would walk: the ones before `start` are the old
 * ones at the same index, which it matches one by one; with as many children as before, so are
 * the ones from `end` on. Found with a plain comparison of the child lists, which keeps a
 * keystroke in a long body from matching every block.
 */
function sharedEnds(previous: ProseMirrorNode, current: ProseMirrorNode): { start: number; end: number } {
  const before = previous.content.content;
  const after = current.content.content;
  let start = 0;
  let end = after.length;
  while (start < end && start < before.length && before[start] === after[start]) start++;
  if (before.length === after.length) while (end > start && before[end - 1] === after[end - 1]) end--;
  return { start, end };
}

/**
 * The tables in the parts of `current` that are not shared with `previous`, matched the way the
 * framework's table fix-up matches them (a child equal to one of the next few old children is
 * unchanged; a changed child with the old one's markup is compared inside).
 */
export function changedTables(previous: ProseMirrorNode, current: ProseMirrorNode, found: ProseMirrorNode[] = []): ProseMirrorNode[] {
  const oldSize = previous.childCount;
  const { start, end } = sharedEnds(previous, current);
  outer: for (let index = start, next = start; index < end; index++) {
    const child = current.child(index);
    for (let scan = next, end = Math.min(oldSize, index + 3); scan < end; scan++) {
      if (previous.child(scan) === child) {
        next = scan + 1;
        continue outer;
      }
    }
    if (!hasTable(child)) continue;
    if (isTable(child) || next >= oldSize || !previous.child(next).sameMarkup(child)) tablesIn(child, found);
    else if (!child.isTextblock && !child.isLeaf) changedTables(previous.child(next), child, found);
  }
  return found;
}

/**
 * Marks a transaction whose new content holds only well-formed tables, such as a body just read
 * from Markdown (every row of a Markdown table has the header's cells, one column each, with
 * the column's width): the fix-up has nothing to mend in it and is not looked for.
 */
export const WELL_FORMED_TABLES_META = 'vantrel:well-formed-tables';

/** Whether a change may have brought in a table to mend: none did when every change says so. */
const mayBringMalformedTables = (transactions: readonly Transaction[]) => transactions.some((tr) => tr.docChanged && !tr.getMeta(WELL_FORMED_TABLES_META));

type AppendTransaction = (transactions: readonly Transaction[], oldState: EditorState, newState: EditorState) => Transaction | null | undefined;

/**
 * The framework's table editing, with its fix-up of malformed tables run only when a change
 * brought in a table that needs it. The fix-up walks every node of every changed block, text
 * included: loading or replacing across a long body cost tens of milliseconds with not one
 * table to mend. Its selection normalising still runs after every change.
 */
export function withChangedTableFixing(editing: Plugin): Plugin {
  const append = editing.spec.appendTransaction as AppendTransaction | undefined;
  if (!append) return editing;
  return new Plugin({
    ...editing.spec,
    appendTransaction(transactions, oldState, state) {
      const mend =
        oldState.doc !== state.doc && mayBringMalformedTables(transactions) && changedTables(oldState.doc, state.doc).some((table) => TableMap.get(table).problems);
      // Given the new state as the old one, the framework finds nothing changed and fixes nothing.
      return append.call(editing, transactions, mend ? oldState : state, state);
    },
  });
}
