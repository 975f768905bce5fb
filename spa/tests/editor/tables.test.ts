import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { CellSelection, TableMap, fixTables } from '@tiptap/pm/tables';
import { afterEach, describe, expect, it } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import {
  clearSelectedTableCells,
  clearTableLine,
  firstRowIsHeader,
  selectTableColumn,
  selectTableRow,
  setTableColumnAlignment,
} from '../../src/editor/tables/tableCommands';
import { pasteTableGrid, tableClipboardMarkdown } from '../../src/editor/tables/tableClipboard';
import { resizeTable, tableResizeLosesContent } from '../../src/editor/tables/tableResize';
import { readTabularClipboard } from '../../src/editor/tables/tabularClipboard';
import { changedTables } from '../../src/editor/tables/changedTableFixing';
import { pressKey, select, startOf, surfaceEditor, typeText } from './surfaceHarness';

let editor: Editor;
afterEach(() => editor?.destroy());

/** Position inside the paragraph of the cell at a grid position of the first table. */
function cellPosition(row: number, column: number): number {
  let result = -1;
  editor.state.doc.descendants((node, pos) => {
    if (result !== -1 || node.type.name !== 'table') return result === -1;
    const map = TableMap.get(node);
    result = pos + 1 + map.map[row * map.width + column] + 2;
    return false;
  });
  return result;
}

function inCell(row: number, column: number): void {
  select(editor, cellPosition(row, column));
}

function selectCells(from: [number, number], to: [number, number]): void {
  const { doc } = editor.state;
  const anchor = doc.resolve(cellPosition(...from) - 2);
  const head = doc.resolve(cellPosition(...to) - 2);
  editor.view.dispatch(editor.state.tr.setSelection(new CellSelection(anchor, head)));
}

/** The first table as rows of cell texts, spans shown as the cell's "text/rowspan x colspan". */
function tableCells(): string[][] {
  const rows: string[][] = [];
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'tableRow') {
      const row: string[] = [];
      node.forEach((cell) => {
        const { rowspan, colspan } = cell.attrs;
        row.push(rowspan > 1 || colspan > 1 ? `${cell.textContent}/${rowspan}x${colspan}` : cell.textContent);
      });
      rows.push(row);
      return false;
    }
    return true;
  });
  return rows;
}

function cursorCell(): string | null {
  const { $from } = editor.state.selection;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    if (node.type.name === 'tableCell' || node.type.name === 'tableHeader') return node.textContent;
  }
  return null;
}

const TWO_BY_TWO = '| a | b |\n| --- | --- |\n| c | d |';

describe('typing a table', () => {
  it('Enter after a header line makes a header row, one empty row and puts the cursor in its first cell', () => {
    editor = surfaceEditor();
    typeText(editor, '| a | b |');
    expect(pressKey(editor, 'Enter')).toBe(true);
    expect(getMarkdown(editor)).toBe('| a | b |\n| --- | --- |\n|  |  |');
    typeText(editor, 'x');
    expect(tableCells()).toEqual([['a', 'b'], ['x', '']]);
  });

  it('Enter in a delimiter line under a header line makes the table with its alignments', () => {
    editor = surfaceEditor('| a | b \\\\\\| c |\n\n|:-|-:|');
    select(editor, editor.state.doc.content.size - 2);
    expect(pressKey(editor, 'Enter')).toBe(true);
    expect(getMarkdown(editor)).toBe('| a | b \\| c |\n| :-- | --: |\n|  |  |');
  });

  it.each([
    ['a one-cell line', ['| a |'], true],
    ['a line without closing pipe', ['| a | b'], true],
    ['an escaped pipe makes one cell', ['| a \\\\\\| b |'], true],
    ['a delimiter line whose count differs', ['| a | b |', '| --- |'], false],
    ['a delimiter line under text without pipes', ['a b', '| --- | --- |'], false],
  ])('%s stays a paragraph', (_name, lines, atEnd) => {
    editor = surfaceEditor(lines.join('\n\n'));
    select(editor, atEnd ? editor.state.doc.content.size - 1 : editor.state.doc.content.size - 2);
    pressKey(editor, 'Enter');
    expect(editor.state.doc.firstChild!.type.name).toBe('paragraph');
    expect(tableCells()).toEqual([]);
  });
});

describe('reading tabular clipboard data', () => {
  it.each([
    ['tab-separated lines', 'a\tb\r\nc\td\n\n', null, [['a', 'b'], ['c', 'd']]],
    ['a single tab-separated line', 'a\tb', null, null],
    ['ragged lines', 'a\tb\nc', null, null],
    ['text without tabs', 'a b\nc d', null, null],
    ['an HTML table', 'ignored', '<table><tr><th> A \n  x</th><td>B</td></tr><tr><td>C</td></tr></table>', [['A x', 'B'], ['C', '']]],
    ['an HTML table holding an image, even with tab text', 'a\tb\nc\td', '<table><tr><td><img src="x">a</td><td>b</td></tr></table>', null],
    ['a one-cell HTML table', '', '<table><tr><td>only</td></tr></table>', null],
    ['HTML without a table', 'a\tb\nc\td', '<p>a b</p>', null],
    [
      'HTML spans landing on their grid positions',
      '',
      '<table><tr><td rowspan="2">R</td><td colspan="2">C</td></tr><tr><td>x</td><td>y</td></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>',
      [['R', 'C', ''], ['', 'x', 'y'], ['1', '2', '3']],
    ],
    ['a row span past the last row is cut there', '', '<table><tr><td rowspan="60000">a</td><td>b</td></tr></table>', [['a', 'b']]],
  ])('%s', (_name, text, html, expected) => {
    expect(readTabularClipboard(text, html)).toEqual(expected);
  });

  it('takes cell text only, from an inert document', () => {
    (window as unknown as { pwned: number }).pwned = 0;
    const grid = readTabularClipboard(
      '',
      '<table><tr><td onclick="window.pwned++"><b>bold</b><script>window.pwned++</script></td><td><a href="javascript:window.pwned++">link</a></td></tr></table>',
    );
    expect(grid).toEqual([['boldwindow.pwned++', 'link']]);
    expect((window as unknown as { pwned: number }).pwned).toBe(0);
  });
});

describe('pasting a grid', () => {
  it('grows a 2×2 table to 4×3 when a 3×2 block lands in its last cell, in one change', () => {
    editor = surfaceEditor(TWO_BY_TWO);
    inCell(1, 1);
    let changes = 0;
    editor.on('transaction', ({ transaction }) => {
      if (transaction.docChanged) changes++;
    });
    expect(pasteTableGrid(editor, readTabularClipboard('1\t2\n3\t4\n5\t6', null)!)).toBe(true);
    expect(tableCells()).toEqual([
      ['a', 'b', ''],
      ['c', '1', '2'],
      ['', '3', '4'],
      ['', '5', '6'],
    ]);
    expect(cursorCell()).toBe('6');
    expect(changes).toBe(1);
  });

  it('fills from the top-left cell of a cell selection', () => {
    editor = surfaceEditor(TWO_BY_TWO);
    selectCells([1, 1], [0, 0]);
    pasteTableGrid(editor, [['1', '2', '3']]);
    expect(tableCells()).toEqual([
      ['1', '2', '3'],
      ['c', 'd', ''],
    ]);
  });

  it('inserts a new table with a header row outside tables, also before another block', () => {
    editor = surfaceEditor('before\n\n```\ncode\n```');
    select(editor, 7);
    pasteTableGrid(editor, [['h1', 'h2'], ['x', '']]);
    expect(getMarkdown(editor)).toBe('before\n\n| h1 | h2 |\n| --- | --- |\n| x |  |\n\n```plaintext\ncode\n```');
    expect(editor.state.selection.$from.node(-1).type.name).toBe('tableCell');
  });

  it('fills a spanning cell from the first grid position that falls on it', () => {
    editor = surfaceEditor(TWO_BY_TWO);
    const table = editor.state.doc.firstChild!;
    const first = table.firstChild!.firstChild!;
    editor.view.dispatch(editor.state.tr.setNodeMarkup(1 + 1, null, { ...first.attrs, colspan: 2 }).delete(1 + 1 + first.nodeSize, 1 + table.firstChild!.nodeSize - 1));
    inCell(0, 0);
    pasteTableGrid(editor, [['P', 'Q'], ['R', 'S']]);
    expect(tableCells()).toEqual([['P/1x2'], ['R', 'S']]);
  });
});

describe('resizing', () => {
  it('asks only when shrinking removes content', () => {
    editor = surfaceEditor('| a | b |\n| --- | --- |\n| c |  |');
    inCell(0, 0);
    expect(tableResizeLosesContent(editor, 2, 1)).toBe(true);
    expect(tableResizeLosesContent(editor, 1, 2)).toBe(true);
    expect(tableResizeLosesContent(editor, 3, 3)).toBe(false);
    expect(tableResizeLosesContent(editor, 0, 1)).toBe(false);
  });

  it('removes an empty last column without content loss and keeps the cursor cell', () => {
    editor = surfaceEditor('| a |  |\n| --- | --- |\n| c |  |');
    inCell(1, 1);
    expect(tableResizeLosesContent(editor, 2, 1)).toBe(false);
    expect(resizeTable(editor, 2, 1)).toBe(true);
    expect(tableCells()).toEqual([['a'], ['c']]);
    expect(cursorCell()).toBe('c');
    expect(resizeTable(editor, 2, 1)).toBe(false);
  });

  it('grows with plain rows under a header row and header cells in header rows', () => {
    editor = surfaceEditor('| a |\n| --- |');
    inCell(0, 0);
    resizeTable(editor, 2, 2);
    const kinds = editor.state.doc.firstChild!.content.content.map((row) => row.content.content.map((cell) => cell.type.name));
    expect(kinds).toEqual([
      ['tableHeader', 'tableHeader'],
      ['tableCell', 'tableCell'],
    ]);
  });

  // "a" spans rows 0-1; "f" spans rows 1-2.
  const SPANNED =
    '<table><tr><td rowspan="2"><p>a</p></td><td><p>b</p></td><td><p>c</p></td></tr>' +
    '<tr><td><p>e</p></td><td rowspan="2"><p>f</p></td></tr><tr><td><p>g</p></td><td><p>h</p></td></tr></table>';

  it('shortens a span reaching into a row that resizing removes', () => {
    editor = surfaceEditor();
    editor.commands.setContent(SPANNED);
    expect(tableCells()).toEqual([['a/2x1', 'b', 'c'], ['e', 'f/2x1'], ['g', 'h']]);
    inCell(0, 1);
    expect(tableResizeLosesContent(editor, 2, 3)).toBe(true);
    resizeTable(editor, 2, 3);
    expect(tableCells()).toEqual([['a/2x1', 'b', 'c'], ['e', 'f']]);
    expect(cursorCell()).toBe('b');
  });

  it('moves a cell spanning out of a deleted row down with one row less', () => {
    editor = surfaceEditor();
    editor.commands.setContent(SPANNED);
    inCell(1, 1);
    editor.commands.deleteRow();
    expect(tableCells()).toEqual([['a', 'b', 'c'], ['g', 'h', 'f']]);
  });
});

describe('table keys and commands', () => {
  it('Tab in the last cell adds a row; Backspace with every cell selected removes the table', () => {
    editor = surfaceEditor(TWO_BY_TWO + '\n\nafter');
    inCell(1, 1);
    expect(pressKey(editor, 'Tab')).toBe(true);
    expect(tableCells()).toHaveLength(3);
    selectCells([0, 0], [2, 1]);
    expect(pressKey(editor, 'Backspace')).toBe(true);
    expect(getMarkdown(editor)).toBe('after');
  });

  it('Backspace with some cells selected empties them', () => {
    editor = surfaceEditor(TWO_BY_TWO);
    selectCells([0, 0], [1, 0]);
    pressKey(editor, 'Backspace');
    expect(tableCells()).toEqual([['', 'b'], ['', 'd']]);
  });

  it('aligns every cell of the selected columns', () => {
    editor = surfaceEditor('| a | b | c |\n| --- | --- | --- |\n| d | e | f |');
    selectCells([0, 1], [0, 2]);
    setTableColumnAlignment(editor, 'center');
    expect(getMarkdown(editor)).toBe('| a | b | c |\n| --- | :--: | :--: |\n| d | e | f |');
    inCell(1, 0);
    setTableColumnAlignment(editor, 'right');
    expect(getMarkdown(editor).split('\n')[1]).toBe('| --: | :--: | :--: |');
  });

  it.each([
    ['row', [['a', 'b'], ['', '']]],
    ['column', [['a', ''], ['c', '']]],
  ] as const)('clears the current %s', (line, expected) => {
    editor = surfaceEditor(TWO_BY_TWO);
    inCell(1, 1);
    clearTableLine(editor, line);
    expect(tableCells()).toEqual(expected);
  });

  it('selects the row or column of the head cell, and clears a cell selection', () => {
    editor = surfaceEditor(TWO_BY_TWO);
    inCell(1, 0);
    selectTableRow(editor);
    expect(clearSelectedTableCells(editor)).toBe(true);
    expect(tableCells()).toEqual([['a', 'b'], ['', '']]);
    inCell(0, 1);
    selectTableColumn(editor);
    clearSelectedTableCells(editor);
    expect(tableCells()).toEqual([['a', ''], ['', '']]);
    inCell(0, 0);
    expect(clearSelectedTableCells(editor)).toBe(false);
  });

  it('knows when the first row is a header row', () => {
    editor = surfaceEditor(TWO_BY_TWO);
    inCell(1, 1);
    expect(firstRowIsHeader(editor.state)).toBe(true);
    editor.commands.toggleHeaderRow();
    expect(firstRowIsHeader(editor.state)).toBe(false);
  });
});

describe('copying a table', () => {
  it('writes a copied table, or copied rows, in the stored form', () => {
    editor = surfaceEditor('<!-- vantrel-table-widths: 120, -->\n' + TWO_BY_TWO + '\n\ntext');
    selectCells([0, 0], [1, 1]);
    expect(tableClipboardMarkdown(editor, editor.state.selection.content())).toBe(
      '<!-- vantrel-table-widths: 120, -->\n| a | b |\n| --- | --- |\n| c | d |',
    );
    const rows = editor.state.doc.firstChild!.content;
    expect(tableClipboardMarkdown(editor, new (editor.state.selection.content().constructor as never as typeof import('@tiptap/pm/model').Slice)(rows, 0, 0))).toBe(
      '<!-- vantrel-table-widths: 120, -->\n| a | b |\n| --- | --- |\n| c | d |',
    );
    select(editor, editor.state.doc.content.size - 3, editor.state.doc.content.size - 1);
    expect(tableClipboardMarkdown(editor, editor.state.selection.content())).toBeNull();
  });
});

describe('mending malformed tables', () => {
  const body = 'before\n\n- item\n\n  | a | b |\n  | --- | --- |\n  | c | d |\n\nafter';
  const tableIn = (doc: ProseMirrorNode) => {
    let found: ProseMirrorNode | null = null;
    doc.descendants((node) => {
      if (node.type.name === 'table') found ??= node;
      return !found;
    });
    return found!;
  };

  it.each([
    ['typing in a paragraph', (e: Editor) => e.state.tr.insertText('x', 1), 0],
    ['typing in a cell of a table in a list', (e: Editor) => e.state.tr.insertText('x', startOf(e, 'tableCell') + 1), 1],
    ['loading the body again', (e: Editor) => e.state.tr.replaceWith(0, e.state.doc.content.size, e.schema.nodeFromJSON(e.state.doc.toJSON()).content), 1],
    ['a block before the list', (e: Editor) => e.state.tr.insert(0, e.schema.nodes.paragraph.create()), 0],
    ['a table brought in between unchanged blocks', (e: Editor) => e.state.tr.insert(e.state.doc.child(0).nodeSize, tableIn(e.state.doc)), 1],
  ])('finds the tables a change brought in: %s', (_case, change, count) => {
    editor = surfaceEditor(body);
    const tr = change(editor);
    expect(changedTables(editor.state.doc, tr.doc)).toHaveLength(count);
  });

  // A body read from Markdown skips the fix-up: the reader's tables must give it nothing to mend.
  it.each([
    ['rows with fewer and more cells than the header', '| a | b | c |\n| --- | --- | --- |\n| 1 |\n| 1 | 2 | 3 | 4 |'],
    ['a header alone', '| a | b |\n| :-: | --: |'],
    ['widths for fewer columns, and unusable ones', '<!-- vantrel-table-widths: 120,5 -->\n| a | b | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |'],
    ['widths for more columns', '<!-- vantrel-table-widths: 120,,240,300 -->\n| a | b |\n| --- | --- |\n| 1 | 2 |'],
    ['empty and escaped cells', '| a | \\| |\n| --- | --- |\n|  | `x \\| y` |'],
    ['tables in a list and a quote', '- item\n\n  | a | b |\n  | --- | --- |\n  | 1 |\n\n> | a |\n> | --- |\n> | 1 | 2 |'],
  ])('reads tables the fix-up has nothing to mend in: %s', (_case, markdown) => {
    editor = surfaceEditor(`before\n\n${markdown}\n\nafter`);
    let tables = 0;
    editor.state.doc.descendants((node) => {
      if (node.type.name === 'table') tables += 1;
    });
    expect(tables).toBeGreaterThan(0);
    expect(fixTables(editor.state)).toBeUndefined();
  });

  it('mends a row that lost a cell inside a list, and leaves a well-formed body alone', () => {
    editor = surfaceEditor(body);
    const unchanged = editor.state.tr.insertText('x', 1);
    editor.view.dispatch(unchanged);
    expect(editor.state.doc).toBe(unchanged.doc);
    const table = tableIn(editor.state.doc);
    let rowPos = -1;
    editor.state.doc.descendants((node, pos) => {
      if (node === table.lastChild) rowPos = pos;
      return rowPos < 0;
    });
    const lastCell = table.lastChild!.lastChild!;
    const cellEnd = rowPos + table.lastChild!.nodeSize - 1;
    editor.view.dispatch(editor.state.tr.delete(cellEnd - lastCell.nodeSize, cellEnd));
    expect(TableMap.get(tableIn(editor.state.doc)).problems).toBeNull();
    expect(tableIn(editor.state.doc).lastChild!.childCount).toBe(2);
  });

  it('mends a row left short by a change', () => {
    editor = surfaceEditor('| a | b |\n|---|---|\n| c | d |');
    const { schema } = editor.state;
    const table = editor.state.doc.firstChild!;
    const shortRow = schema.nodes.tableRow.create(null, schema.nodes.tableCell.create(null, schema.nodes.paragraph.create(null, schema.text('e'))));
    editor.view.dispatch(editor.state.tr.insert(table.nodeSize - 1, shortRow));
    const mended = editor.state.doc.firstChild!;
    expect(mended.childCount).toBe(3);
    expect(mended.child(2).childCount).toBe(2);
    expect(TableMap.get(mended).problems).toBeNull();
  });
});
