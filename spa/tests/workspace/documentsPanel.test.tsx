import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DocumentSummary, Folder } from '../../src/frame/api/operations/library';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../src/frame/i18n/locales';
import { DocumentsPanel, type DocumentsPanelProps } from '../../src/workspace/documents/DocumentsPanel';
import { refusableStorage } from './fakeService';

const folder = (folderId: string, parentFolderId: string | null = null, name = folderId): Folder => ({ folderId, name, parentFolderId, organizerKind: null });
const doc = (docId: string, folderId: string | null = null, title = docId.toUpperCase()): DocumentSummary => ({
  docId,
  title,
  folderId,
  sortOrder: 0,
  revision: 1,
  createdAt: null,
  updatedAt: '2026-03-04T10:00:00.000Z',
});

let calls: Array<[string, ...unknown[]]>;

/** The frame after a mount has begun and the task after it has run: the panel draws its tree then. */
const afterFirstFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

/** Renders the panel and, unless `drawn` is false, waits until it has drawn its tree. */
async function renderPanel(overrides: Partial<DocumentsPanelProps> = {}, drawn = true) {
  const record =
    (name: string, answer?: unknown) =>
    (...args: unknown[]) => {
      calls.push([name, ...args]);
      return answer;
    };
  const props: DocumentsPanelProps = {
    documents: ['a', 'b', 'c', 'd'].map((id) => doc(id)),
    folders: [],
    activeDocId: null,
    loading: false,
    creating: false,
    onSelect: record('select'),
    onCreate: record('create'),
    onCreateFolder: record('createFolder'),
    onRenameFolder: record('renameFolder'),
    onRenameDoc: record('renameDoc', Promise.resolve(true)) as DocumentsPanelProps['onRenameDoc'],
    onDelete: record('delete'),
    onDeleteMany: record('deleteMany', Promise.resolve(true)) as DocumentsPanelProps['onDeleteMany'],
    onDeleteFolder: record('deleteFolder'),
    onMoveDoc: record('moveDoc'),
    onMoveMany: record('moveMany', Promise.resolve(true)) as DocumentsPanelProps['onMoveMany'],
    onReorderDocuments: record('reorder'),
    onMoveFolder: record('moveFolder'),
    ...overrides,
  };
  const view = render(
    <I18nProvider>
      <DocumentsPanel {...props} />
    </I18nProvider>,
  );
  if (drawn) await afterFirstFrame();
  return { props, rerender: (next: Partial<DocumentsPanelProps>) => view.rerender(<I18nProvider><DocumentsPanel {...props} {...next} /></I18nProvider>) };
}

const row = (name: string) => screen.getAllByRole('treeitem').find((item) => item.textContent?.includes(name))!;
const selectedNames = () => screen.getAllByRole('treeitem').filter((item) => item.getAttribute('aria-selected') === 'true').map((item) => item.getAttribute('data-tree-row'));
const tree = () => screen.getByRole('tree');

beforeEach(() => {
  vi.stubGlobal('localStorage', refusableStorage().storage);
  localStorage.setItem(LOCALE_STORAGE_KEY, 'en');
  calls = [];
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('selection', () => {
  it('opens on a plain click, toggles with Ctrl without opening, and a Shift range replaces the previous one', async () => {
    await renderPanel();
    fireEvent.click(row('B'));
    expect(calls).toEqual([['select', 'b']]);
    fireEvent.click(row('D'), { shiftKey: true });
    expect(selectedNames()).toEqual(['doc:b', 'doc:c', 'doc:d']);
    fireEvent.click(row('A'), { shiftKey: true });
    expect(selectedNames()).toEqual(['doc:a', 'doc:b']);
    fireEvent.click(row('D'), { ctrlKey: true });
    expect(selectedNames()).toEqual(['doc:a', 'doc:b', 'doc:d']);
    expect(calls).toEqual([['select', 'b']]);
    expect(screen.getByText('3 items selected', { selector: '[role="status"]' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(selectedNames()).toEqual([]);
  });

  it('moves the focus with the arrow, Home and End keys, selecting without opening, and extends with Shift', async () => {
    await renderPanel();
    tree().focus();
    fireEvent.keyDown(tree(), { key: 'ArrowDown' });
    fireEvent.keyDown(tree(), { key: 'ArrowDown' });
    expect(selectedNames()).toEqual(['doc:b']);
    fireEvent.keyDown(tree(), { key: 'End', shiftKey: true });
    expect(selectedNames()).toEqual(['doc:b', 'doc:c', 'doc:d']);
    fireEvent.keyDown(tree(), { key: 'Home' });
    expect(selectedNames()).toEqual(['doc:a']);
    fireEvent.keyDown(tree(), { key: 'ArrowDown', ctrlKey: true });
    expect(selectedNames()).toEqual(['doc:a']);
    expect(tree().getAttribute('aria-activedescendant')).toBe('vt-tree-row-1');
    expect(calls).toEqual([]);
  });

  it('expands with Right, enters the folder, and goes back up with Left', async () => {
    await renderPanel({ folders: [folder('f', null, 'Projects')], documents: [doc('in', 'f', 'Inside'), doc('out')] });
    tree().focus();
    fireEvent.keyDown(tree(), { key: 'ArrowDown' });
    fireEvent.keyDown(tree(), { key: 'ArrowRight' });
    expect(row('Projects').getAttribute('aria-expanded')).toBe('true');
    fireEvent.keyDown(tree(), { key: 'ArrowRight' });
    expect(selection()).toBe('doc:in');
    fireEvent.keyDown(tree(), { key: 'ArrowLeft' });
    expect(selection()).toBe('folder:f');
    fireEvent.keyDown(tree(), { key: 'ArrowLeft' });
    expect(row('Projects').getAttribute('aria-expanded')).toBe('false');
  });

  it('moves a selection with a folder and a document inside it as the folder only, and only to allowed targets', async () => {
    const folders = [folder('f', null, 'Projects'), folder('g', null, 'Archive')];
    await renderPanel({ folders, documents: [doc('in', 'f', 'Inside')] });
    fireEvent.click(row('Projects'));
    fireEvent.click(row('Inside'), { ctrlKey: true });
    fireEvent.click(screen.getByRole('button', { name: 'Move selected items' }));
    const menu = screen.getByRole('menu', { name: 'Move selected items' });
    const target = (name: string) => within(menu).getByRole('menuitem', { name }) as HTMLButtonElement;
    expect([target('Root folder').disabled, target('Projects').disabled, target('Archive').disabled]).toEqual([true, true, false]);
    fireEvent.click(target('Archive'));
    await waitFor(() => expect(calls).toContainEqual(['moveMany', [{ kind: 'folder', id: 'f' }], 'g']));
    await waitFor(() => expect(selectedNames()).toEqual([]));
  });
});

function selection() {
  return tree().getAttribute('aria-activedescendant') && document.getElementById(tree().getAttribute('aria-activedescendant')!)?.getAttribute('data-tree-row');
}

describe('scrolling', () => {
  it('shows the rows of the scrolled-to window in order, keeping rows that stay in view live', async () => {
    const ids = Array.from({ length: 100 }, (_, index) => `n${String(index).padStart(3, '0')}`);
    await renderPanel({ documents: ids.map((id) => doc(id)) });
    let offset = 0;
    Object.defineProperty(tree(), 'scrollTop', { configurable: true, get: () => offset });
    const scrollTo = (row: number) =>
      act(async () => {
        offset = row * 30;
        fireEvent.scroll(tree());
        await new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
      });
    const shown = () => screen.getAllByRole('treeitem').map((item) => item.getAttribute('data-tree-row'));
    await scrollTo(10);
    await scrollTo(15);
    const window_ = shown();
    expect(window_[0]).toBe('doc:n015');
    expect(window_).toEqual(ids.slice(15, 15 + window_.length).map((id) => `doc:${id}`));
    fireEvent.click(row('N020'));
    expect(selectedNames()).toEqual(['doc:n020']);
    await scrollTo(12);
    expect(shown().slice(0, 4)).toEqual(['doc:n012', 'doc:n013', 'doc:n014', 'doc:n015']);
    expect(selectedNames()).toEqual(['doc:n020']);
  });
});

describe('renaming a document', () => {
  it('closes the field without a request when the title is the same', async () => {
    await renderPanel({ activeDocId: 'a' });
    fireEvent.doubleClick(within(row('A')).getByText('A'));
    const field = screen.getByRole('textbox', { name: 'Rename document' });
    fireEvent.change(field, { target: { value: ' A ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(calls.filter(([name]) => name === 'renameDoc')).toEqual([]);
  });

  it('keeps a failing rename open with the error and the old title in the list', async () => {
    await renderPanel({ onRenameDoc: (...args) => (calls.push(['renameDoc', ...args]), Promise.resolve(false)) });
    fireEvent.keyDown(tree(), { key: 'ArrowDown' });
    fireEvent.keyDown(tree(), { key: 'F2' });
    const field = screen.getByRole('textbox', { name: 'Rename document' });
    fireEvent.change(field, { target: { value: 'Renamed' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await screen.findByText('Could not save the new name. Please retry.');
    expect(screen.getByRole('textbox', { name: 'Rename document' }).getAttribute('aria-invalid')).toBe('true');
    expect(calls).toContainEqual(['renameDoc', 'a', 'Renamed']);
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Escape' });
    expect(row('A').textContent).toContain('A');
  });

  it('puts a folder made with New folder into edit mode and commits the trimmed name', async () => {
    const { rerender } = await renderPanel({ folders: [folder('p', null, 'Parent')], documents: [] });
    const onAutoEditDone = vi.fn();
    rerender({ folders: [folder('p', null, 'Parent'), folder('new', 'p', '')], documents: [], autoEditFolderId: 'new', onAutoEditDone });
    const field = await screen.findByRole('textbox', { name: 'Rename' });
    expect(onAutoEditDone).toHaveBeenCalled();
    fireEvent.change(field, { target: { value: '  Drafts ' } });
    fireEvent.blur(field);
    expect(calls).toEqual([['renameFolder', 'new', 'Drafts']]);
  });
});

describe('context menu', () => {
  it.each([
    [6, false],
    [7, true],
  ])('offers New subfolder on a folder at depth %i: disabled %s', async (depth, disabled) => {
    const folders = Array.from({ length: depth + 1 }, (_, level) => folder(`f${level}`, level === 0 ? null : `f${level - 1}`, `Level ${level}`));
    await renderPanel({ folders, documents: [] });
    for (let level = 0; level < depth; level++) fireEvent.click(row(`Level ${level}`));
    fireEvent.contextMenu(row(`Level ${depth}`));
    const item = screen.getByRole('menuitem', { name: 'New subfolder' }) as HTMLButtonElement;
    expect(item.disabled).toBe(disabled);
  });

  it('creates in the clicked document\'s folder, and at the root from empty space', async () => {
    await renderPanel({ folders: [folder('f', null, 'Projects')], documents: [doc('in', 'f', 'Inside')] });
    fireEvent.click(row('Projects'));
    fireEvent.contextMenu(row('Inside'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'New document here' }));
    fireEvent.contextMenu(tree());
    fireEvent.click(screen.getByRole('menuitem', { name: 'New folder' }));
    expect(calls).toEqual([['create', 'f'], ['createFolder', null]]);
  });
});

describe('header and lines', () => {
  it('shows the empty text, the error before the notice, and an import button only with an import handler', async () => {
    const { rerender } = await renderPanel({ documents: [], notice: 'Imported 2 documents' });
    expect(screen.getByText('No documents yet — create one above')).toBeTruthy();
    expect(screen.getByText('Imported 2 documents')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Import files' })).toBeNull();
    rerender({ documents: [], notice: 'Imported 2 documents', error: 'Cannot move that folder here', onImport: () => undefined });
    expect(screen.getByRole('alert').textContent).toBe('Cannot move that folder here');
    expect(screen.queryByText('Imported 2 documents')).toBeNull();
    expect(screen.getByRole('button', { name: 'Import files' })).toBeTruthy();
  });

  it.each([
    ['mounting with them', false],
    ['arriving while it shows it is loading', true],
  ])('draws its header at once and the tree of a long list after the first frame, %s, with only the rows in view', async (_case, loadingFirst) => {
    const documents = Array.from({ length: 5000 }, (_, index) => doc(`d${index}`));
    const { rerender } = await renderPanel(loadingFirst ? { documents: [], loading: true } : { documents }, loadingFirst);
    if (loadingFirst) rerender({ documents, loading: false });
    expect(screen.getByRole('button', { name: 'New document' })).toBeTruthy();
    expect(screen.queryAllByRole('treeitem')).toEqual([]);
    await afterFirstFrame();
    const shown = screen.getAllByRole('treeitem');
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.length).toBeLessThan(100);
  });
});
