import { Extension, type Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import { codecOf } from '../markdown/bridge';
import { isTableDelimiterLine, isTableHeaderLine, newTableMarkdown, tableLineCells } from './tableLines';

interface TableSource {
  /** Document range of the paragraphs the table replaces. */
  from: number;
  to: number;
  markdown: string;
}

function headerRowSource(editor: Editor): TableSource | null {
  const { $from, empty } = editor.state.selection;
  if (!empty || $from.depth !== 1 || $from.parent.type.name !== 'paragraph' || $from.parentOffset !== $from.parent.content.size) return null;
  const line = $from.parent.textContent;
  if (!isTableHeaderLine(line)) return null;
  return { from: $from.before(), to: $from.after(), markdown: newTableMarkdown(line.trim(), null, tableLineCells(line).length) };
}

function delimiterRowSource(editor: Editor): TableSource | null {
  const { $from, empty } = editor.state.selection;
  if (!empty || $from.depth !== 1 || $from.parent.type.name !== 'paragraph') return null;
  const line = $from.parent.textContent;
  if (!isTableDelimiterLine(line.trim())) return null;
  const index = $from.index(0);
  const previous: ProseMirrorNode | null = index > 0 ? $from.node(0).child(index - 1) : null;
  if (!previous || previous.type.name !== 'paragraph' || !previous.textContent.includes('|')) return null;
  const columns = tableLineCells(line).length;
  if (tableLineCells(previous.textContent).length !== columns) return null;
  return {
    from: $from.before() - previous.nodeSize,
    to: $from.after(),
    markdown: newTableMarkdown(previous.textContent.trim(), line.trim(), columns),
  };
}

/** Replaces the typed lines by the table the editor's own Markdown reader makes of them. */
function createTypedTable(editor: Editor): boolean {
  const source = headerRowSource(editor) ?? delimiterRowSource(editor);
  if (!source) return false;
  const table = codecOf(editor).parse(source.markdown).firstChild;
  if (!table || table.type.name !== 'table' || table.childCount < 2) return false;
  const tr = editor.state.tr.replaceWith(source.from, source.to, table);
  // Into the first cell of the second row: past the table, first row and the cell's openings.
  const secondRow = source.from + 1 + table.child(0).nodeSize;
  tr.setSelection(TextSelection.near(tr.doc.resolve(secondRow + 1)));
  editor.view.dispatch(tr.scrollIntoView());
  return true;
}

/**
 * Typed tables: Enter after a header line, or in a delimiter line under one, makes a table.
 * It runs before the editor's own Enter, which would otherwise split the paragraph first.
 */
export const TableInputRules = Extension.create({
  name: 'tableInputRules',
  priority: 1000,

  addKeyboardShortcuts() {
    return { Enter: () => createTypedTable(this.editor) };
  },
});
