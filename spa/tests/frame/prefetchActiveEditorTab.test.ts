import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as api from '../../src/frame/api';
import { queryKeys } from '../../src/frame/query/keys';
import { prefetchActiveEditorTab, readActiveEditorTab } from '../../src/frame/query/library';
import type { Document } from '../../src/frame/api/operations/library';
import { useStore } from '../library/harness';
import { installFakeDesktop } from './fakeDesktop';

// Against the real offline store on SQLite, as the shell's page reads it.
describe('reading the active editor tab ahead of the editor', () => {
  let uninstall: () => void;
  let queryClient: QueryClient;
  let db: ReturnType<typeof useStore>;
  beforeEach(() => {
    db = useStore();
    uninstall = installFakeDesktop().uninstall;
    queryClient = new QueryClient();
  });
  afterEach(() => {
    queryClient.clear();
    uninstall();
  });

  it("caches the tab set and only the active tab's document", async () => {
    const active = (await api.createDocument({ title: 'Active', content: '# Body' })).document;
    const other = (await api.createDocument({ title: 'Other', content: 'x' })).document;
    await api.putEditorTabs({ tabs: [other.docId, active.docId], activeDocId: active.docId });

    await prefetchActiveEditorTab(queryClient, readActiveEditorTab());

    expect(queryClient.getQueryData(queryKeys.editorTabs)).toEqual({ tabs: [other.docId, active.docId], activeDocId: active.docId });
    expect(queryClient.getQueryData<Document>(queryKeys.document(active.docId))).toMatchObject({ title: 'Active', content: '# Body' });
    expect(queryClient.getQueryData(queryKeys.document(other.docId))).toBeUndefined();
  });

  it('caches reads started before the cache was emptied, reading the store once for each', async () => {
    const active = (await api.createDocument({ title: 'Active', content: '# Body' })).document;
    await api.putEditorTabs({ tabs: [active.docId], activeDocId: active.docId });
    const select = vi.spyOn(db, 'select');

    const read = readActiveEditorTab();
    await read.tabs;
    // What a new session's account does to every query.
    queryClient.clear();
    await prefetchActiveEditorTab(queryClient, read);

    expect(queryClient.getQueryData(queryKeys.editorTabs)).toEqual({ tabs: [active.docId], activeDocId: active.docId });
    expect(queryClient.getQueryData<Document>(queryKeys.document(active.docId))).toMatchObject({ title: 'Active', content: '# Body' });
    const tabReads = select.mock.calls.filter(([, values]) => values?.includes('editor-tabs'));
    const documentReads = select.mock.calls.filter(([query]) => query.startsWith('SELECT * FROM offline_documents'));
    expect([tabReads.length, documentReads.length]).toEqual([1, 1]);
  });

  it('leaves a document that cannot be read to the editor, without failing', async () => {
    await api.putEditorTabs({ tabs: ['gone'], activeDocId: 'gone' });

    await expect(prefetchActiveEditorTab(queryClient, readActiveEditorTab())).resolves.toBeUndefined();

    expect(queryClient.getQueryData(queryKeys.editorTabs)).toEqual({ tabs: ['gone'], activeDocId: 'gone' });
    expect(queryClient.getQueryData(queryKeys.document('gone'))).toBeUndefined();
  });
});
