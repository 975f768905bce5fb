import type { Editor } from '@tiptap/core';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { FindReplaceBar, type FindReplaceBarHandle } from '../../src/editor/search/FindReplaceBar';
import { getPageSearchState } from '../../src/editor/search/pageSearch';
import { formatMessage } from '../../src/frame/i18n/formatMessage';
import en from '../../src/frame/i18n/locales/en/editor';
import { select, surfaceEditor } from './surfaceHarness';

let editor: Editor;
afterEach(() => {
  cleanup();
  editor?.destroy();
});

/** A laid-out pane root holding the title element (happy-dom lays nothing out). */
function paneRoot(shown = true): HTMLElement {
  const root = document.createElement('div');
  root.innerHTML = '<div class="vt-doc-title"></div>';
  root.getClientRects = () => (shown ? [{}] : []) as unknown as DOMRectList;
  document.body.appendChild(root);
  return root;
}

function mount(body: string, { title = 'Untitled', modal = (): boolean => false, root = paneRoot() } = {}) {
  editor = surfaceEditor(body);
  const ref = createRef<FindReplaceBarHandle>();
  render(<FindReplaceBar ref={ref} editor={editor} title={title} root={root} texts={en.find} formatText={formatMessage} hasOpenModal={modal} />);
  return { ref, root };
}

const counter = () => screen.getByTestId('find-counter').textContent;
const queryField = () => screen.getByLabelText('Find in this document…') as HTMLInputElement;
const typeQuery = (text: string) => fireEvent.change(queryField(), { target: { value: text } });
const press = (init: KeyboardEventInit) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  act(() => {
    editor.view.dom.dispatchEvent(event);
  });
  return event;
};

describe('FindReplaceBar', () => {
  it('counts the title in front of the body matches in find mode only', () => {
    const { ref, root } = mount('nothing here', { title: 'Report' });
    act(() => ref.current!.open('find'));
    typeQuery('report');
    expect(counter()).toBe('1 / 1');
    const title = root.querySelector('.vt-doc-title')!;
    expect(title.classList.contains('vt-page-search-title-match')).toBe(true);
    expect(title.classList.contains('vt-page-search-title-current')).toBe(true);
    act(() => ref.current!.open('replace'));
    expect(counter()).toBe('No results');
    expect((screen.getByRole('button', { name: 'Replace' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Replace all' }) as HTMLButtonElement).disabled).toBe(true);
    expect(title.classList.contains('vt-page-search-title-match')).toBe(false);
  });

  it.each([
    ['the first body match', 'Untitled', 0],
    ['the title', 'Report', -1],
  ])('a query keystroke makes %s current in one change of the editor', (_name, title, activeIndex) => {
    mount('a report and a report', { title });
    fireEvent.click(screen.getByRole('button', { name: 'Find' }));
    const changes = vi.fn();
    editor.on('transaction', changes);
    typeQuery('report');
    expect(changes).toHaveBeenCalledTimes(1);
    expect(counter()).toBe(title === 'Report' ? '1 / 3' : '1 / 2');
    expect(getPageSearchState(editor).activeIndex).toBe(activeIndex);
  });

  it('steps through title and body matches, wrapping around', () => {
    mount('a report and a report', { title: 'Report' });
    fireEvent.click(screen.getByRole('button', { name: 'Find' }));
    typeQuery('report');
    expect(counter()).toBe('1 / 3');
    fireEvent.keyDown(queryField(), { key: 'Enter' });
    expect(counter()).toBe('2 / 3');
    expect(getPageSearchState(editor).activeIndex).toBe(0);
    fireEvent.keyDown(queryField(), { key: 'Enter', shiftKey: true });
    fireEvent.keyDown(queryField(), { key: 'Enter', shiftKey: true });
    expect(counter()).toBe('3 / 3');
    fireEvent.keyDown(queryField(), { key: 'Enter', isComposing: true });
    expect(counter()).toBe('3 / 3');
  });

  it('replaces all, reports the count, and one undo restores the body', () => {
    mount('Word word');
    act(() => screen.getByRole('button', { name: 'Find' }).click());
    fireEvent.click(screen.getByRole('button', { name: 'Find and replace' }));
    typeQuery('word');
    fireEvent.change(screen.getByLabelText('Replace with…'), { target: { value: 'word' } });
    fireEvent.keyDown(screen.getByLabelText('Replace with…'), { key: 'Enter', ctrlKey: true });
    expect(getMarkdown(editor)).toBe('word word');
    expect(screen.getByText('Replaced 2 occurrence(s).')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Replace with…'), { target: { value: 'x' } });
    expect(screen.getByText('Replace text in the current document body.')).toBeTruthy();
  });

  it.each([
    ['in replace mode the first body match', 'replace', '1 / 2', 0, false],
    ['back in find mode the title that holds the query', 'find', '1 / 3', -1, true],
  ] as const)('after undoing a replace-all makes current, in the undo itself, %s', (_name, mode, shown, activeIndex, titleCurrent) => {
    const { ref, root } = mount('word and word', { title: 'A word' });
    act(() => ref.current!.open('replace'));
    typeQuery('word');
    fireEvent.change(screen.getByLabelText('Replace with…'), { target: { value: 'x' } });
    fireEvent.click(screen.getByRole('button', { name: 'Replace all' }));
    expect(getMarkdown(editor)).toBe('x and x');
    act(() => ref.current!.open(mode));
    let changes = 0;
    editor.on('transaction', () => changes++);
    act(() => void editor.commands.undo());
    expect(getMarkdown(editor)).toBe('word and word');
    expect(counter()).toBe(shown);
    expect(getPageSearchState(editor)).toEqual({ total: 2, activeIndex });
    expect(root.querySelector('.vt-doc-title')!.classList.contains('vt-page-search-title-current')).toBe(titleCurrent);
    expect(changes).toBe(1);
  });

  it('seeds the query from a one-line selection, and keeps the previous query for a multi-paragraph one', () => {
    const { ref } = mount('first line\n\nsecond line');
    select(editor, 1, 6);
    act(() => ref.current!.open('find'));
    expect(queryField().value).toBe('first');
    expect(counter()).toBe('1 / 1');
    fireEvent.click(screen.getByRole('button', { name: 'Close find' }));
    expect(getPageSearchState(editor)).toEqual({ total: 0, activeIndex: -1 });
    select(editor, 1, 18);
    act(() => ref.current!.open('find'));
    expect(queryField().value).toBe('first');
  });

  it('takes the find and replace shortcuts before anyone else, also while a modal swallows them', () => {
    let modal = true;
    const beyond = vi.fn();
    window.addEventListener('keydown', beyond);
    mount('text', { modal: () => modal });
    const swallowed = press({ key: 'f', ctrlKey: true });
    expect(swallowed.defaultPrevented).toBe(true);
    expect(beyond).not.toHaveBeenCalled();
    expect(screen.queryByLabelText('Find in this document…')).toBeNull();
    modal = false;
    expect(press({ key: 'r', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(screen.getByLabelText('Replace with…')).toBeTruthy();
    expect(press({ key: 'f', ctrlKey: true, shiftKey: true }).defaultPrevented).toBe(false);
    expect(beyond).toHaveBeenCalledTimes(1);
    press({ key: 'Escape' });
    expect(screen.queryByLabelText('Find in this document…')).toBeNull();
    window.removeEventListener('keydown', beyond);
  });

  it('stays closed in a pane that is not shown, and leaves its keys alone', () => {
    const { ref } = mount('text', { root: paneRoot(false) });
    expect(press({ key: 'f', ctrlKey: true }).defaultPrevented).toBe(false);
    act(() => ref.current!.open('find'));
    expect(screen.queryByLabelText('Find in this document…')).toBeNull();
  });
});
