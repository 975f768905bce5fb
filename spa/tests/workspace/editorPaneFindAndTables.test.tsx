import type { Editor } from '@tiptap/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { registerOpenModal } from '../../src/frame/ui/modals';
import { resetConflictDraftState, setConflictDraftOwner } from '../../src/workspace/conflictDrafts';
import { DocumentSaver } from '../../src/workspace/documentSaver';
import { EditorPane } from '../../src/workspace/EditorPane';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { FakeService, refusableStorage } from './fakeService';

const ACCOUNT = 'ada@1';
const DOC = 'doc-1';

let service: FakeService;
let editor: Editor | null;

beforeEach(() => {
  vi.stubGlobal('localStorage', refusableStorage().storage);
  resetConflictDraftState();
  setConflictDraftOwner(ACCOUNT);
  service = new FakeService();
  editor = null;
  // happy-dom lays nothing out; the visible pane is the one with client rectangles.
  vi.spyOn(HTMLElement.prototype, 'getClientRects').mockImplementation(function (this: HTMLElement) {
    return (this.closest('.hidden') ? [] : [{}]) as unknown as DOMRectList;
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function pane(client: QueryClient, key = 'first') {
  return (
    <I18nProvider>
      <QueryClientProvider client={client}>
        <EditorPane
          key={key}
          docId={DOC}
          visible
          historyAvailable
          localMode={false}
          saver={new DocumentSaver({ account: ACCOUNT })}
          onEditorReady={(_docId, ready) => (editor = ready)}
        />
      </QueryClientProvider>
    </I18nProvider>
  );
}

async function mountPane(content: string, title = 'Notes') {
  service.put(DOC, { title, content, theme: '' });
  const client = new QueryClient();
  const view = render(pane(client));
  await waitFor(() => expect(editor).not.toBeNull());
  return { current: editor!, remount: () => view.rerender(pane(client, 'again')) };
}

function paste(current: Editor, text: string): boolean {
  const event = {
    clipboardData: { files: [], types: ['text/plain'], getData: (type: string) => (type === 'text/plain' ? text : '') },
    preventDefault: vi.fn(),
  } as unknown as ClipboardEvent;
  return Boolean(current.view.someProp('handlePaste', (handler) => handler(current.view, event, current.state.doc.slice(0, 0))));
}

describe('the editor pane with tables and find', () => {
  it('pastes tab-separated cells as a table, but into code as text', async () => {
    const { current } = await mountPane('para\n\n```\ncode\n```');
    current.commands.setTextSelection(5);
    expect(paste(current, 'a\tb\nc\td')).toBe(true);
    expect(getMarkdown(current)).toBe('para\n\n| a | b |\n| --- | --- |\n| c | d |\n\n```plaintext\ncode\n```');
    let codeStart = 0;
    current.state.doc.descendants((node, pos) => void (node.type.name === 'codeBlock' && (codeStart = pos + 1)));
    current.commands.setTextSelection(codeStart);
    expect(paste(current, 'x\ty\nz\tw')).toBe(false);
  });

  it('copies a table to the plain-text clipboard in its stored form', async () => {
    const { current } = await mountPane('<!-- vantrel-table-widths: 150, -->\n| a | b |\n| --- | --- |\n| c | d |\n\nafter');
    const table = current.state.doc.firstChild!;
    const slice = current.state.doc.slice(0, table.nodeSize);
    const text = current.view.someProp('clipboardTextSerializer', (serialize) => serialize(slice, current.view));
    expect(text).toBe('<!-- vantrel-table-widths: 150, -->\n| a | b |\n| --- | --- |\n| c | d |');
  });

  it('opens the find bar from the menu actions, not while a dialog is open', async () => {
    // Loaded over the service first; the remounted pane keeps the cached document and listens to the shell's menu.
    const { remount } = await mountPane('a note about notes', 'Notes');
    const desktop = installFakeDesktop();
    try {
      remount();
      await waitFor(() => expect(desktop.listenerCount('vantrel:desktop-menu-action')).toBe(1));
      const release = registerOpenModal();
      act(() => desktop.emit('vantrel:desktop-menu-action', 'find-in-document'));
      expect(screen.queryByLabelText('Find in this document…')).toBeNull();
      release();
      act(() => desktop.emit('vantrel:desktop-menu-action', 'replace-in-document'));
      expect(screen.getByLabelText('Replace with…')).toBeTruthy();
      act(() => desktop.emit('vantrel:desktop-menu-action', 'find-in-document'));
      expect(screen.queryByLabelText('Replace with…')).toBeNull();
      expect(screen.getByLabelText('Find in this document…')).toBeTruthy();
    } finally {
      desktop.uninstall();
    }
  });

  it('counts a title match in the status line and marks the title', async () => {
    const { current } = await mountPane('a note', 'Notes');
    const keydown = new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void current.view.dom.dispatchEvent(keydown));
    expect(keydown.defaultPrevented).toBe(true);
    fireEvent.change(screen.getByLabelText('Find in this document…'), { target: { value: 'note' } });
    await waitFor(() => expect(screen.getByText('1 / 2')).toBeTruthy());
    expect(document.querySelector('.vt-doc-title')!.classList.contains('vt-page-search-title-current')).toBe(true);
  });
});
