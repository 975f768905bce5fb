import type { Editor } from '@tiptap/core';
import { undoDepth } from '@tiptap/pm/history';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { dictionaries } from '../../src/frame/i18n/dictionaries';
import { resetConflictDraftState, setConflictDraftOwner } from '../../src/workspace/conflictDrafts';
import { DocumentSaver } from '../../src/workspace/documentSaver';
import { EditorPane } from '../../src/workspace/EditorPane';
import { FakeService, refusableStorage } from './fakeService';

const ACCOUNT = 'ada@1';
const DOC = 'doc-1';
const texts = dictionaries.en.editor;

let service: FakeService;
let saver: DocumentSaver;
let editors: Editor[];
let titles: string[];
let rerenderPane: (remoteRevision?: number) => void;

beforeEach(() => {
  vi.stubGlobal('localStorage', refusableStorage().storage);
  resetConflictDraftState();
  setConflictDraftOwner(ACCOUNT);
  service = new FakeService();
  editors = [];
  titles = [];
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function mountPane(content = 'first', revision = 5, historyAvailable = true) {
  service.put(DOC, { title: 'Notes', content, revision });
  saver = new DocumentSaver({ account: ACCOUNT });
  const client = new QueryClient();
  const pane = (remoteRevision?: number) => (
    <I18nProvider>
      <QueryClientProvider client={client}>
        <EditorPane
          docId={DOC}
          remoteRevision={remoteRevision}
          visible
          historyAvailable={historyAvailable}
          localMode={false}
          saver={saver}
          onEditorReady={(_docId, ready) => void (ready && editors.push(ready))}
          onTitleChange={(_docId, title) => titles.push(title)}
        />
      </QueryClientProvider>
    </I18nProvider>
  );
  const { rerender } = render(pane());
  rerenderPane = (remoteRevision) => rerender(pane(remoteRevision));
  await waitFor(() => expect(editors).toHaveLength(1));
}

const editor = () => editors[editors.length - 1];
const type = (text: string) => act(() => void editor().commands.insertContentAt(1, text));
const documentReads = () => service.requests.filter((request) => request.method === 'GET' && request.path === `/api/documents/${DOC}`).length;

describe('remote updates in a browser', () => {
  it('puts the newer version into a clean pane, as no edit and with nothing to undo, and shows the notice for 4 seconds', async () => {
    await mountPane('first\n\nsecond');
    await type('saved ');
    await act(async () => void (await saver.flush(DOC)));
    const unchanged = editor().state.doc.firstChild;
    service.put(DOC, { title: 'Notes', content: 'saved first\n\nfrom another device', revision: 7 });
    vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['setTimeout', 'clearTimeout'] });
    rerenderPane(7);
    await waitFor(() => expect(getMarkdown(editor())).toBe('saved first\n\nfrom another device'));
    // Taken in place: the same editor, the unchanged first block kept as it was.
    expect(editors).toHaveLength(1);
    expect(editor().state.doc.firstChild).toBe(unchanged);
    expect(undoDepth(editor().state)).toBe(0);
    expect(saver.isDirty(DOC)).toBe(false);
    expect(saver.peek(DOC)).toMatchObject({ revision: 7, content: 'saved first\n\nfrom another device' });
    expect(screen.getByText(texts.remoteUpdated)).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(3900));
    expect(screen.queryByText(texts.remoteUpdated)).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(screen.queryByText(texts.remoteUpdated)).toBeNull();
  });

  it('offers unsaved edits a banner instead, and overwrites nothing', async () => {
    await mountPane('first');
    await type('mine ');
    service.put(DOC, { title: 'Notes', content: 'theirs', revision: 7 });
    rerenderPane(7);
    await screen.findByText(texts.remoteUpdateAvailable);
    expect(editors).toHaveLength(1);
    expect(getMarkdown(editor())).toBe('mine first');
    fireEvent.click(screen.getByText(texts.reviewRemoteUpdate));
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByDisplayValue('theirs');
    expect(within(dialog).getByLabelText(texts.localDraft)).toHaveProperty('value', 'mine first');
    expect(service.documents.get(DOC)!.content).toBe('theirs');
  });

  it.each([5, 4])('does nothing for a list revision of %i against 5', async (listed) => {
    await mountPane('first');
    const reads = documentReads();
    rerenderPane(listed);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(documentReads()).toBe(reads);
    expect(editors).toHaveLength(1);
  });

  it('takes a changed title without remounting the editor or showing the notice', async () => {
    await mountPane('first');
    service.put(DOC, { title: 'Renamed elsewhere', content: 'first', revision: 6 });
    rerenderPane(6);
    await waitFor(() => expect(screen.getByDisplayValue('Renamed elsewhere')).toBeTruthy());
    expect(editors).toHaveLength(1);
    expect(titles).toContain('Renamed elsewhere');
    expect(screen.queryByText(texts.remoteUpdated)).toBeNull();
  });

  it('keeps the merged draft and reloads the cloud column when the document changed again while saving', async () => {
    await mountPane('first');
    await type('mine ');
    service.put(DOC, { title: 'Notes', content: 'theirs', revision: 7 });
    rerenderPane(7);
    fireEvent.click(await screen.findByText(texts.reviewRemoteUpdate));
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByDisplayValue('theirs');
    fireEvent.change(within(dialog).getByLabelText(texts.localDraft), { target: { value: 'merged' } });
    service.put(DOC, { title: 'Notes', content: 'theirs again', revision: 8 });
    fireEvent.click(within(dialog).getByText(texts.saveMerged));
    await within(dialog).findByText(texts.conflictSaveFailed);
    await within(dialog).findByDisplayValue('theirs again');
    expect(within(dialog).getByLabelText(texts.localDraft)).toHaveProperty('value', 'merged');
    expect(service.documents.get(DOC)!.content).toBe('theirs again');

    fireEvent.click(within(dialog).getByText(texts.saveMerged));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(service.documents.get(DOC)).toMatchObject({ content: 'merged', revision: 9 });
    expect(service.writes().filter((write) => write.body?.content === 'merged').at(-1)!.body).toMatchObject({ expectedRevision: 8, forceVersion: true });
    await waitFor(() => expect(getMarkdown(editor())).toBe('merged'));
    expect(screen.queryByText(texts.remoteUpdateAvailable)).toBeNull();
  });

  it('opens the conflict dialog once when a save meets a newer revision, and the header button opens it again', async () => {
    await mountPane('first');
    service.put(DOC, { title: 'Notes', content: 'theirs', revision: 6 });
    await type('mine ');
    await act(() => saver.flush(DOC));
    const dialog = await screen.findByRole('dialog');
    fireEvent.click(within(dialog).getByText(texts.shareClose));
    // Still "conflict": a re-render does not open it again by itself.
    rerenderPane(undefined);
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getAllByText(texts.resolveConflict)[0]);
    // The dialog loads the cloud copy first; its choices appear once it is there.
    fireEvent.click(await within(await screen.findByRole('dialog')).findByText(texts.useRemote));
    await waitFor(() => expect(getMarkdown(editor())).toBe('theirs'));
    expect(saver.status(DOC)).toBe('saved');
    expect(screen.queryByText(texts.resolveConflict)).toBeNull();
  });
});

describe('version history from the pane', () => {
  const version = (revision: number, content: string, title = 'Notes') => ({ revision, title, content, source: 'web', createdAt: '2026-12-01T10:00:00Z', safetySnapshot: false });

  it('ignores a late comparison answer after a new selection', async () => {
    await mountPane('a\nb\nc');
    service.versions.set(DOC, [version(5, 'a\nb\nc'), version(4, 'a\nB\nc'), version(3, 'x\ny')]);
    let release!: () => void;
    service.versionHolds.set(3, new Promise<void>((resolve) => (release = resolve)));
    fireEvent.click(screen.getByText(texts.history));
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByText(texts.historyNoChanges);
    fireEvent.change(within(dialog).getByRole('combobox'), { target: { value: '3' } });
    await within(dialog).findByText(texts.historyLoadingDiff);
    fireEvent.click(within(dialog).getByRole('button', { name: /#4/ }));
    await within(dialog).findByText('B');
    service.versionHolds.delete(3);
    await act(async () => release());
    await new Promise((resolve) => setTimeout(resolve, 20));
    // Still #4 against the current document, not against #3.
    expect(within(dialog).getByTestId('history-counts').textContent).toBe('+1 / −1');
    expect(within(dialog).queryByText('x')).toBeNull();
  });

  it('restores a version as a new revision and reloads the editor', async () => {
    await mountPane('now');
    service.versions.set(DOC, [version(5, 'now'), version(4, 'before')]);
    fireEvent.click(screen.getByText(texts.history));
    const dialog = await screen.findByRole('dialog');
    fireEvent.click(await within(dialog).findByRole('button', { name: /#4/ }));
    await within(dialog).findByText('before');
    fireEvent.click(within(dialog).getByText(texts.restoreVersion));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(service.documents.get(DOC)).toMatchObject({ content: 'before', revision: 6 });
    await waitFor(() => expect(getMarkdown(editor())).toBe('before'));
    expect(saver.peek(DOC)!.revision).toBe(6);
  });

  it('refuses a restore after another device saved, leaving the document as it was', async () => {
    await mountPane('now');
    service.versions.set(DOC, [version(5, 'now'), version(4, 'before')]);
    fireEvent.click(screen.getByText(texts.history));
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByText(texts.historyNoChanges);
    service.put(DOC, { title: 'Notes', content: 'elsewhere', revision: 6 });
    fireEvent.click(within(dialog).getByText(texts.restoreVersion));
    await within(dialog).findByText(texts.historyConflict);
    expect(service.documents.get(DOC)).toMatchObject({ content: 'elsewhere', revision: 6 });
    expect(getMarkdown(editor())).toBe('now');
  });

  it('says so when no version is kept yet', async () => {
    await mountPane('now');
    fireEvent.click(screen.getByText(texts.history));
    await within(await screen.findByRole('dialog')).findByText(texts.historyEmpty);
  });

  it('offers no History button where history is not available', async () => {
    await mountPane('now', 5, false);
    expect(screen.queryByText(texts.history)).toBeNull();
    expect(service.requests.some((request) => request.path.includes('/versions'))).toBe(false);
  });
});
