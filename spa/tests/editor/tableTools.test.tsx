import type { Editor } from '@tiptap/core';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { TableContextMenu, tableContextMenuItems } from '../../src/editor/tables/TableContextMenu';
import { TableContextToolbar } from '../../src/editor/tables/TableContextToolbar';
import { selectTableColumn } from '../../src/editor/tables/tableCommands';
import { TableInsertPicker } from '../../src/editor/tables/TableInsertPicker';
import { TableResizePicker } from '../../src/editor/tables/TableResizePicker';
import { placeTableToolbar, type Box } from '../../src/editor/tables/tableToolbarPlacement';
import { formatMessage } from '../../src/frame/i18n/formatMessage';
import en from '../../src/frame/i18n/locales/en/editor';
import { select, surfaceEditor } from './surfaceHarness';

let editor: Editor;
afterEach(() => {
  cleanup();
  editor?.destroy();
});

const box = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });

describe('table toolbar placement', () => {
  const visible = box(0, 100, 1000, 800);
  const band = { left: 100, right: 900 };
  const row = (top: number) => box(200, top, 700, top + 40);
  const cell = (top: number) => box(300, top, 450, top + 40);

  it.each([
    ['above a table well below the top', box(200, 300, 700, 500), { x: 450, y: 292, below: false }],
    ['at the top when the table starts within 64 px of it', box(200, 150, 700, 500), { x: 450, y: 108, below: true }],
    ['at the top when the table starts above it', box(200, 20, 700, 500), { x: 450, y: 108, below: true }],
    ['kept 8 px inside on the left', box(-900, 300, -100, 500), { x: 8, y: 292, below: false }],
    ['kept 8 px inside on the right', box(1100, 300, 1900, 500), { x: 992, y: 292, below: false }],
  ])('toolbar %s', (_name, table, toolbar) => {
    expect(placeTableToolbar(visible, band, table, row(table.top + 40), cell(table.top + 40))?.toolbar).toEqual(toolbar);
  });

  it('clamps the toolbar above a table near the bottom', () => {
    expect(placeTableToolbar(visible, band, box(200, 790, 700, 900), row(790), cell(790))?.toolbar.y).toBe(744);
  });

  it('places and clamps the handles', () => {
    const placement = placeTableToolbar(visible, band, box(200, 300, 700, 500), row(340), cell(340))!;
    expect(placement.rowHandle).toEqual({ x: 172, y: 340, height: 40 });
    expect(placement.rowAdd).toEqual({ x: 148, y: 348 });
    expect(placement.columnHandle).toEqual({ x: 300, y: 272, width: 150 });
    expect(placement.columnAdd).toEqual({ x: 438, y: 272 });
    const atEdges = placeTableToolbar(visible, band, box(-40, 110, 960, 500), box(-40, 790, 960, 840), box(850, 790, 1000, 840))!;
    expect(atEdges.rowHandle).toEqual({ x: 8, y: 776, height: 24 });
    expect(atEdges.rowAdd).toEqual({ x: 8, y: 768 });
    expect(atEdges.columnHandle).toEqual({ x: 850, y: 108, width: 50 });
    expect(atEdges.columnAdd).toEqual({ x: 868, y: 108 });
  });

  it.each([
    ['the table is below the visible area', box(200, 900, 700, 1000), cell(900)],
    ['the cell is above the visible area', box(200, 0, 700, 500), cell(20)],
    ['the cell is outside the horizontal band', box(200, 300, 700, 500), box(910, 340, 990, 380)],
  ])('hidden when %s', (_name, table, hiddenCell) => {
    expect(placeTableToolbar(visible, band, table, row(table.top), hiddenCell)).toBeNull();
  });
});

const TABLE = '| a | b |\n| --- | --- |\n| c | d |';

function inFirstCell() {
  select(editor, 4);
}

describe('table pickers', () => {
  it('inserts the hovered size with a header row', () => {
    editor = surfaceEditor('text');
    select(editor, 5);
    render(<TableInsertPicker editor={editor} disabled={false} label="Insert table" texts={en.table} formatText={formatMessage} />);
    fireEvent.click(screen.getByRole('button', { name: 'Insert table' }));
    const square = screen.getByRole('button', { name: '2 × 4' });
    fireEvent.mouseEnter(square);
    expect(screen.getByRole('dialog').textContent).toContain('2 × 4');
    fireEvent.click(square);
    expect(getMarkdown(editor)).toBe('text\n\n|  |  |  |  |\n| --- | --- | --- | --- |\n|  |  |  |  |');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('moves with arrow keys within 1 to 8 and closes on Escape, focusing its button', () => {
    editor = surfaceEditor('text');
    render(<TableInsertPicker editor={editor} disabled={false} label="Insert table" texts={en.table} formatText={formatMessage} />);
    fireEvent.click(screen.getByRole('button', { name: 'Insert table' }));
    const dialog = screen.getByRole('dialog');
    for (let i = 0; i < 9; i++) fireEvent.keyDown(dialog, { key: 'ArrowRight' });
    fireEvent.keyDown(dialog, { key: 'ArrowUp' });
    expect(dialog.textContent).toContain('2 × 8');
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Insert table' }));
  });

  it('asks before a resize that loses content; declining keeps the table', async () => {
    editor = surfaceEditor(TABLE);
    inFirstCell();
    const confirm = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    render(<TableResizePicker editor={editor} texts={en.table} formatText={formatMessage} confirm={confirm} />);
    fireEvent.click(screen.getByRole('button', { name: 'Resize table' }));
    fireEvent.click(screen.getByRole('button', { name: '2 × 1' }));
    expect(confirm).toHaveBeenCalledWith('Resize the table to 2 × 1? Content outside the new bounds will be cleared.');
    await waitFor(() => expect((screen.getByRole('button', { name: '2 × 1' }) as HTMLButtonElement).disabled).toBe(false));
    expect(getMarkdown(editor)).toBe(TABLE);
    fireEvent.click(screen.getByRole('button', { name: '2 × 1' }));
    await waitFor(() => expect(getMarkdown(editor)).toBe('| a |\n| --- |\n| c |'));
  });

  it('resizes without asking when nothing is lost', async () => {
    editor = surfaceEditor(TABLE);
    inFirstCell();
    const confirm = vi.fn();
    render(<TableResizePicker editor={editor} texts={en.table} formatText={formatMessage} confirm={confirm} />);
    fireEvent.click(screen.getByRole('button', { name: 'Resize table' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '3 × 2' })));
    expect(confirm).not.toHaveBeenCalled();
    expect(getMarkdown(editor)).toBe(TABLE + '\n|  |  |');
  });
});

describe('table menu', () => {
  it('disables "Set header row" under a header row and lists cell clearing only for a cell selection', () => {
    editor = surfaceEditor(TABLE);
    inFirstCell();
    const items = tableContextMenuItems(editor, en.table);
    expect(items.map((item) => item.label)).toEqual([
      'Add row above',
      'Add row below',
      'Add column left',
      'Add column right',
      'Set header row',
      'Align current column left',
      'Center current column',
      'Align current column right',
      'Clear current row',
      'Clear current column',
      'Delete current row',
      'Delete current column',
      'Delete table',
    ]);
    expect(items.find((item) => item.key === 'setHeaderRow')?.disabled).toBe(true);
    expect(items.filter((item) => item.danger).map((item) => item.key)).toEqual(['deleteRow', 'deleteColumn', 'deleteTable']);
  });

  it('runs the chosen entry on the editor', () => {
    editor = surfaceEditor(TABLE);
    inFirstCell();
    const onClose = vi.fn();
    render(<TableContextMenu editor={editor} position={{ x: 10, y: 10 }} texts={en.table} onClose={onClose} />);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Center current column' }));
    expect(onClose).toHaveBeenCalled();
    expect(getMarkdown(editor)).toBe('| a | b |\n| :--: | --- |\n| c | d |');
  });
});

describe('floating table toolbar', () => {
  const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

  it('shows while the cursor is in a cell, with its buttons and handles, and hides outside', async () => {
    editor = surfaceEditor(TABLE + '\n\nafter');
    inFirstCell();
    render(<TableContextToolbar editor={editor} texts={en.table} formatText={formatMessage} confirm={vi.fn()} />);
    await nextFrame();
    const toolbar = screen.getByRole('toolbar', { name: 'Table actions' });
    const header = screen.getByRole('button', { name: 'Set header row' });
    expect(header.getAttribute('aria-pressed')).toBe('true');
    expect((header as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole('button', { name: 'Clear selected cells' })).toBeNull();
    expect(toolbar.contains(screen.getByRole('button', { name: 'Resize table' }))).toBe(true);
    expect(screen.getByRole('button', { name: 'Select current column' })).toBeTruthy();
    act(() => void selectTableColumn(editor));
    await nextFrame();
    expect(screen.getByRole('button', { name: 'Clear selected cells' })).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: 'Add row below' })[0]);
    expect(getMarkdown(editor)).toBe('| a | b |\n| --- | --- |\n| c | d |\n|  |  |\n\nafter');
    select(editor, editor.state.doc.content.size - 2);
    await nextFrame();
    expect(screen.queryByRole('toolbar', { name: 'Table actions' })).toBeNull();
  });
});
