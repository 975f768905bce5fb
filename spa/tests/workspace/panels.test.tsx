import { Editor } from '@tiptap/core';
import { act, cleanup, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { setMarkdown } from '../../src/editor/markdown/bridge';
import { replacePageSearchMatches, setPageSearchQuery } from '../../src/editor/search/pageSearch';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../src/frame/i18n/locales';
import { collectOutline, OutlinePanel, useDocumentOutline } from '../../src/workspace/panels/outline';
import { initialPanelWidth, ResizablePanel } from '../../src/workspace/panels/ResizablePanel';

beforeEach(() => localStorage.setItem(LOCALE_STORAGE_KEY, 'en'));
afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('panel width', () => {
  it.each([
    ['9999', 520],
    ['abc', 224],
    ['', 224],
    [null, 224],
    ['100', 160],
    ['300.5', 300.5],
  ])('stored %s opens at %s px', (stored, width) => {
    expect(initialPanelWidth(stored, 224, 160, 520)).toBe(width);
  });

  it('resizes by keys within the range and stores every change', () => {
    localStorage.setItem('w', '500');
    render(
      <ResizablePanel storageKey="w" defaultWidth={224} ariaLabel="Resize documents panel">
        x
      </ResizablePanel>,
    );
    const separator = screen.getByRole('separator', { name: 'Resize documents panel' });
    fireEvent.keyDown(separator, { key: 'ArrowRight', shiftKey: true });
    expect(separator.getAttribute('aria-valuenow')).toBe('520');
    fireEvent.keyDown(separator, { key: 'ArrowLeft' });
    expect(localStorage.getItem('w')).toBe('504');
    fireEvent.keyDown(separator, { key: 'Home' });
    expect(localStorage.getItem('w')).toBe('160');
  });
});

describe('outline', () => {
  it('lists non-empty headings by level and jumps to their position', () => {
    const editor = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(editor, '# Top\n\ntext\n\n## \n\n### Deep\n');
    const outline = collectOutline(editor);
    expect(outline.map(({ level, text }) => ({ level, text }))).toEqual([
      { level: 1, text: 'Top' },
      { level: 3, text: 'Deep' },
    ]);
    const jumped: number[] = [];
    render(
      <I18nProvider>
        <OutlinePanel outline={outline} onJump={(pos) => jumped.push(pos)} onCollapse={() => undefined} />
      </I18nProvider>,
    );
    const deep = screen.getByRole('button', { name: 'Deep' });
    expect(deep.style.paddingLeft).toBe('2rem');
    expect(screen.getByRole('button', { name: 'Top' }).style.paddingLeft).toBe('0.5rem');
    act(() => fireEvent.click(deep));
    expect(jumped).toEqual([outline[1].pos]);
    editor.destroy();
  });

  it('finds headings inside quotes and lists at their own positions, also after an edit in that block', () => {
    const editor = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(editor, 'text\n\n> ## Quoted\n\n- item\n\n  ### Listed\n');
    const headingsAt = () => collectOutline(editor).map(({ text, pos }) => [text, editor.state.doc.nodeAt(pos)?.textContent]);
    expect(headingsAt()).toEqual([
      ['Quoted', 'Quoted'],
      ['Listed', 'Listed'],
    ]);
    editor.commands.insertContentAt(editor.state.doc.child(0).nodeSize + 2, 'Re-');
    editor.commands.insertContentAt(1, 'more ');
    expect(headingsAt()).toEqual([
      ['Re-Quoted', 'Re-Quoted'],
      ['Listed', 'Listed'],
    ]);
    editor.destroy();
  });

  it('follows typing outside headings without a new outline, and still jumps to where each heading now is', () => {
    const editor = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(editor, 'intro\n\n# Top\n\ntext\n\n## Next\n');
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useDocumentOutline(editor);
    });
    const first = result.current;
    const rendersBefore = renders;
    act(() => void editor.commands.insertContentAt(2, 'typed '));
    expect(result.current).toBe(first);
    expect(renders).toBe(rendersBefore);
    const jumped: number[] = [];
    render(
      <I18nProvider>
        <OutlinePanel outline={result.current} onJump={(pos) => jumped.push(pos)} onCollapse={() => undefined} />
      </I18nProvider>,
    );
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Next' })));
    expect(editor.state.doc.nodeAt(jumped[0])?.textContent).toBe('Next');
    // A changed heading is a new outline.
    act(() => void editor.commands.insertContentAt(jumped[0] + 1, 'The '));
    expect(result.current.map((entry) => entry.text)).toEqual(['Top', 'The Next']);
    editor.destroy();
  });

  it.each([
    ['a replace-all', () => undefined],
    ['a replace-all and an edit made before its paint', (editor: Editor) => void editor.commands.insertContentAt(1, 'The ')],
  ])('follows %s once it is painted', async (_case, meanwhile) => {
    const editor = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(editor, '# Top item\n\ntext item\n\n## Next item\n');
    const { result } = renderHook(() => useDocumentOutline(editor));
    setPageSearchQuery(editor, 'item');
    act(() => {
      replacePageSearchMatches(editor, 'entry', true);
      meanwhile(editor);
    });
    // The change is painted before the outline takes it in.
    expect(result.current.map((entry) => entry.text)).toEqual(['Top item', 'Next item']);
    await waitFor(() => expect(result.current).toEqual(collectOutline(editor)));
    expect(result.current.map((entry) => entry.text)).toContain('Next entry');
    editor.destroy();
  });

  it('jumps to where a heading now is after an edit of a heading above it moved it', () => {
    const editor = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(editor, '# Top\n\ntext\n\n## Next\n\n### Last\n');
    const { result } = renderHook(() => useDocumentOutline(editor));
    const jumped: number[] = [];
    const panel = () => (
      <I18nProvider>
        <OutlinePanel outline={result.current} onJump={(pos) => jumped.push(pos)} onCollapse={() => undefined} />
      </I18nProvider>
    );
    const { rerender } = render(panel());
    act(() => void editor.commands.insertContentAt(1, 'The '));
    rerender(panel());
    expect(result.current.map((entry) => entry.text)).toEqual(['The Top', 'Next', 'Last']);
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Last' })));
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Next' })));
    expect(jumped.map((pos) => editor.state.doc.nodeAt(pos)?.textContent)).toEqual(['Last', 'Next']);
    editor.destroy();
  });

  it("lists the first editor's headings once its body is painted, and the next editor's at once", async () => {
    const first = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(first, '# One\n\ntext');
    const second = new Editor({ extensions: createEditorExtensions('') });
    setMarkdown(second, '# Two\n\n## Three');
    const { result, rerender } = renderHook(({ editor }) => useDocumentOutline(editor), { initialProps: { editor: null as Editor | null } });
    rerender({ editor: first });
    expect(result.current).toEqual([]);
    await waitFor(() => expect(result.current.map((entry) => entry.text)).toEqual(['One']));
    rerender({ editor: second });
    expect(result.current.map((entry) => entry.text)).toEqual(['Two', 'Three']);
    first.destroy();
    second.destroy();
  });

  it('says how to add a heading when there is none', () => {
    render(
      <I18nProvider>
        <OutlinePanel outline={[]} onJump={() => undefined} onCollapse={() => undefined} />
      </I18nProvider>,
    );
    screen.getByText('Type “# ” to add a heading; the outline appears here');
  });
});
