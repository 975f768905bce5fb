import type { Editor } from '@tiptap/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { DESKTOP_SYNC_EVENT } from '../../src/frame/boot/listeners';
import { dictionaries } from '../../src/frame/i18n/dictionaries';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { desktopCreateDocument } from '../../src/library/offline/documents';
import { resetDesktopSyncEngine } from '../../src/library/sync/engine';
import { resetConflictDraftState, setConflictDraftOwner } from '../../src/workspace/conflictDrafts';
import { DocumentSaver } from '../../src/workspace/documentSaver';
import { EditorPane } from '../../src/workspace/EditorPane';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { ACCOUNT, useStore } from '../library/harness';
import type { SqliteTestDatabase } from '../library/sqliteDatabase';
import { refusableStorage } from './fakeService';

// The editor pane in the shell: the offline store on SQLite, the shell's bridge faked.

let db: SqliteTestDatabase;
let editors: Editor[];

beforeEach(() => {
  vi.stubGlobal('localStorage', refusableStorage().storage);
  resetConflictDraftState();
  setConflictDraftOwner(ACCOUNT);
  db = useStore();
  installFakeDesktop();
  editors = [];
});

afterEach(() => {
  resetDesktopSyncEngine();
  cleanup();
  delete window.__VANTREL_IPC__;
  vi.unstubAllGlobals();
});

const texts = dictionaries.en.editor;

async function mountPane(prepare?: (docId: string) => void): Promise<string> {
  const { document } = await desktopCreateDocument({ title: 'Notes', content: 'local text' });
  // No service here: the push that creating a document arms would only fail in the background.
  resetDesktopSyncEngine();
  prepare?.(document.docId);
  render(
    <I18nProvider>
      <QueryClientProvider client={new QueryClient()}>
        <EditorPane
          docId={document.docId}
          visible
          historyAvailable
          localMode={false}
          saver={new DocumentSaver({ account: ACCOUNT })}
          onEditorReady={(_docId, ready) => void (ready && editors.push(ready))}
        />
      </QueryClientProvider>
    </I18nProvider>,
  );
  await waitFor(() => expect(editors).toHaveLength(1));
  return document.docId;
}

const sync = (state: string) => act(async () => {
  window.dispatchEvent(new CustomEvent(DESKTOP_SYNC_EVENT, { detail: { state, pending: 0, conflicts: 0, lastSyncedAt: null } }));
  await new Promise((resolve) => setTimeout(resolve, 30));
});

describe('remote updates in the shell', () => {
  it('follows the stored copy after a finished synchronisation only', async () => {
    const docId = await mountPane();
    await sync('idle');
    expect(editors).toHaveLength(1);

    // What a pull writes: the service's copy at a higher revision.
    db.raw.prepare('UPDATE offline_documents SET content = ?, local_revision = local_revision + 1 WHERE doc_id = ?').run('pulled text', docId);
    await sync('syncing');
    await sync('offline');
    expect(editors).toHaveLength(1);
    expect(getMarkdown(editors[0])).toBe('local text');

    await sync('idle');
    await waitFor(() => expect(getMarkdown(editors[0])).toBe('pulled text'));
    expect(editors).toHaveLength(1);
  });
});

describe('a document the offline store lists in conflict', () => {
  /** What a pull leaves: local edits in conflict with the service copy kept beside the row. */
  const conflicted = (docId: string) => {
    const remote = { docId, title: 'Notes', content: 'service text', theme: '', coverMode: 'default', coverRatio: '2.35:1', coverImageSource: '', coverPrompt: '', folderId: null, revision: 4, createdAt: null, updatedAt: null, share: null };
    db.raw
      .prepare("UPDATE offline_documents SET sync_state = 'conflict', base_revision = 3, remote_snapshot = ?, last_error = 'document_revision_conflict' WHERE doc_id = ?")
      .run(JSON.stringify(remote), docId);
  };

  it('opens the dialog with the service copy, and "Use cloud version" leaves a clean row showing it', async () => {
    const docId = await mountPane(conflicted);
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByDisplayValue('service text');
    expect(within(dialog).getByLabelText(texts.localDraft)).toHaveProperty('value', 'local text');
    expect(screen.getAllByText(texts.resolveConflict).length).toBeGreaterThan(0);

    fireEvent.click(within(dialog).getByText(texts.useRemote));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(getMarkdown(editors[editors.length - 1])).toBe('service text'));
    expect(db.raw.prepare('SELECT sync_state, content, base_revision, remote_snapshot FROM offline_documents WHERE doc_id = ?').get(docId)).toMatchObject({
      sync_state: 'clean',
      base_revision: 4,
      remote_snapshot: null,
    });
    expect(screen.queryByText(texts.resolveConflict)).toBeNull();
  });

  it('"Save merged draft" keeps the merge for the next push against the service revision', async () => {
    const docId = await mountPane(conflicted);
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByDisplayValue('service text');
    fireEvent.change(within(dialog).getByLabelText(texts.localDraft), { target: { value: 'merged text' } });
    fireEvent.click(within(dialog).getByText(texts.saveMerged));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(getMarkdown(editors[editors.length - 1])).toBe('merged text'));
    expect(db.raw.prepare('SELECT sync_state, base_revision, remote_snapshot FROM offline_documents WHERE doc_id = ?').get(docId)).toMatchObject({
      sync_state: 'update',
      base_revision: 4,
      remote_snapshot: null,
    });
  });

  it('shows the save failure and reloads when the entry changed before the choice', async () => {
    const docId = await mountPane(conflicted);
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByDisplayValue('service text');
    const newer = JSON.parse(String((db.raw.prepare('SELECT remote_snapshot AS s FROM offline_documents WHERE doc_id = ?').get(docId) as { s: string }).s));
    db.raw.prepare('UPDATE offline_documents SET remote_snapshot = ? WHERE doc_id = ?').run(JSON.stringify({ ...newer, content: 'newer service text', revision: 5 }), docId);
    fireEvent.click(within(dialog).getByText(texts.useRemote));
    await within(dialog).findByText(texts.conflictSaveFailed);
    await within(dialog).findByDisplayValue('newer service text');
    expect((db.raw.prepare('SELECT sync_state FROM offline_documents WHERE doc_id = ?').get(docId) as { sync_state: string }).sync_state).toBe('conflict');
  });
});
