import type { Editor } from '@tiptap/core';
import { undoDepth } from '@tiptap/pm/history';
import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DOCUMENT_TREE_DRAG_TYPE } from '../../src/editor/document/DocumentEditor';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { DESKTOP_IMAGE_UPLOADED_EVENT } from '../../src/library/images/localImageUrls';
import { resetConflictDraftState, setConflictDraftOwner } from '../../src/workspace/conflictDrafts';
import { DocumentSaver } from '../../src/workspace/documentSaver';
import { FakeService, refusableStorage } from './fakeService';
import { renderEditorPane } from './renderEditorPane';

const ACCOUNT = 'ada@1';
const DOC = 'doc-1';
const STORED = 'https://img.test/u/ada/0123abcd.png';
const PNG_DATA_URL = 'data:image/png;base64,iVBORw0KGgo=';

let service: FakeService;
let saver: DocumentSaver;
let editor: Editor | null;

beforeEach(() => {
  vi.stubGlobal('localStorage', refusableStorage().storage);
  resetConflictDraftState();
  setConflictDraftOwner(ACCOUNT);
  service = new FakeService();
  editor = null;
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function mountPane(content: string, theme = ''): Promise<Editor> {
  service.put(DOC, { title: 'Notes', content, theme });
  saver = new DocumentSaver({ account: ACCOUNT });
  editor = await renderEditorPane(DOC, saver);
  return editor;
}

const imageSources = (current: Editor) => {
  const sources: string[] = [];
  current.state.doc.descendants((node) => void (node.type.name === 'image' && sources.push(node.attrs.src)));
  return sources;
};

function clipboard(data: { files?: File[]; html?: string }) {
  return {
    clipboardData: { files: data.files ?? [], types: [], getData: (type: string) => (type === 'text/html' ? (data.html ?? '') : '') },
    preventDefault: vi.fn(),
  } as unknown as ClipboardEvent;
}

function paste(current: Editor, event: ClipboardEvent): boolean {
  return Boolean(current.view.someProp('handlePaste', (handler) => handler(current.view, event, current.state.doc.slice(0, 0))));
}

const png = (name: string) => new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], name, { type: 'image/png' });

describe('EditorPane', () => {
  it('saves the normalised body of an image line before a heading once, without an edit', async () => {
    const current = await mountPane(`![a](${STORED})\n# Heading`);
    expect(saver.isDirty(DOC)).toBe(true);
    await act(() => saver.flush(DOC));
    await act(() => saver.flush(DOC));
    expect(service.writes().map((write) => write.body!.content)).toEqual([`![a](${STORED})\n\n# Heading`]);
    expect(current.state.doc.child(1).type.name).toBe('heading');
  });

  it('saves a chosen theme at once', async () => {
    await mountPane('Body');
    fireEvent.change(screen.getByRole('combobox', { name: 'Theme' }), { target: { value: 'github' } });
    await waitFor(() => expect(service.writes()).toHaveLength(1), { timeout: 300 });
    expect(service.writes()[0].body!.theme).toBe('github');
  });

  it('uploads three pasted images in order, counting the running upload', async () => {
    const current = await mountPane('');
    const release = service.holdUploads();
    expect(paste(current, clipboard({ files: [png('one.png'), png('two.png'), png('three.png')] }))).toBe(true);
    await screen.findByText('Uploading 1…');
    release();
    await waitFor(() => expect(imageSources(current)).toHaveLength(3));
    expect(service.uploadedNames).toEqual(['one.png', 'two.png', 'three.png']);
    expect(imageSources(current)).toEqual([1, 2, 3].map((n) => `https://img.test/u/ada/0000000${n}.png`));
    await waitFor(() => expect(screen.queryByText(/^Uploading/)).toBeNull());
  });

  it('stores a data-URL image of pasted HTML, then copies the outside image, never one already in the store', async () => {
    const current = await mountPane('');
    const html = `<p>x</p><img src="${PNG_DATA_URL}"><img src="https://remote.test/cat.png"><img src="${STORED}">`;
    expect(paste(current, clipboard({ html }))).toBe(true);
    await waitFor(() => expect(service.fetchedUrls).toHaveLength(1));
    await waitFor(() => expect(imageSources(current)).toEqual(['https://img.test/u/ada/00000001.png', 'https://img.test/u/ada/fffffff1.png', STORED]));
    expect(service.uploadedNames).toEqual(['pasted-1.png']);
    expect(service.fetchedUrls).toEqual(['https://remote.test/cat.png']);
  });

  it('shows a failed upload on the error line and leaves the document as it was', async () => {
    const current = await mountPane('Body');
    service.down = true;
    paste(current, clipboard({ files: [png('one.png')] }));
    await screen.findByText('Image upload failed');
    expect(getMarkdown(current)).toBe('Body');
  });

  it('takes an uploaded local image URL as no edit: clean, no undo entry, scroll kept', async () => {
    const local = 'vantrel-local-image://0b6d4a3e-5f1c-4e0b-9a57-3c1d2e4f5a6b';
    const current = await mountPane(`Intro\n\n![a](${local})`);
    const scroller = document.querySelector('.vt-editor-scroll') as HTMLDivElement;
    scroller.scrollTop = 120;
    const undoBefore = undoDepth(current.state);
    act(() => void window.dispatchEvent(new CustomEvent(DESKTOP_IMAGE_UPLOADED_EVENT, { detail: { localURL: local, remoteURL: STORED } })));
    expect(imageSources(current)).toEqual([STORED]);
    expect([saver.isDirty(DOC), saver.peek(DOC)!.content, undoDepth(current.state), scroller.scrollTop]).toEqual([
      false,
      `Intro\n\n![a](${STORED})`,
      undoBefore,
      120,
    ]);
  });

  it('copies only the plain text of a code block', async () => {
    const current = await mountPane('```js\nlet a = 1;\n```');
    current.commands.setTextSelection({ from: 1, to: 11 });
    const setData = vi.fn();
    const event = { clipboardData: { setData }, preventDefault: vi.fn() } as unknown as ClipboardEvent;
    const handled = current.view.someProp('handleDOMEvents', (handlers) => handlers.copy?.(current.view, event));
    expect(handled).toBe(true);
    expect(setData).toHaveBeenCalledWith('text/plain', 'let a = 1;');
  });

  it('refuses a drop of a documents-tree item', async () => {
    const current = await mountPane('Body');
    const event = { dataTransfer: { types: [DOCUMENT_TREE_DRAG_TYPE], files: [] }, preventDefault: vi.fn() } as unknown as DragEvent;
    const handled = current.view.someProp('handleDrop', (handler) => handler(current.view, event, current.state.doc.slice(0, 0), false));
    expect(handled).toBe(true);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(getMarkdown(current)).toBe('Body');
  });

  it('runs nothing from pasted HTML', async () => {
    const current = await mountPane('');
    const pwned = vi.fn();
    vi.stubGlobal('pwned', pwned);
    current.view.pasteHTML('<p>hi</p><img src=x onerror="window.pwned()"><script>window.pwned()</script>');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(pwned).not.toHaveBeenCalled();
    expect(getMarkdown(current)).toContain('hi');
  });
});
