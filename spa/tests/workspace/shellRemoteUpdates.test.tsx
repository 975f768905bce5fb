import type { Editor } from '@tiptap/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { DESKTOP_SYNC_EVENT } from '../../src/frame/boot/listeners';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { desktopCreateDocument } from '../../src/library/offline/documents';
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
  cleanup();
  delete window.__VANTREL_IPC__;
  vi.unstubAllGlobals();
});

async function mountPane(): Promise<string> {
  const { document } = await desktopCreateDocument({ title: 'Notes', content: 'local text' });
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
    await waitFor(() => expect(editors).toHaveLength(2));
    expect(getMarkdown(editors[1])).toBe('pulled text');
  });
});
