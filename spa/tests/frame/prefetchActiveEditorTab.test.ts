import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as api from '../../src/frame/api';
import { queryKeys } from '../../src/frame/query/keys';
import { prefetchActiveEditorTab } from '../../src/frame/query/library';
import type { Document } from '../../src/frame/api/operations/library';
import { useStore } from '../library/harness';
import { installFakeDesktop } from './fakeDesktop';

// Against the real offline store on SQLite, as the shell's page reads it.
describe('reading the active editor tab ahead of the editor', () => {
  let uninstall: () => void;
  let queryClient: QueryClient;
  beforeEach(() => {
    useStore();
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

    await prefetchActiveEditorTab(queryClient);

    expect(queryClient.getQueryData(queryKeys.editorTabs)).toEqual({ tabs: [other.docId, active.docId], activeDocId: active.docId });
    expect(queryClient.getQueryData<Document>(queryKeys.document(active.docId))).toMatchObject({ title: 'Active', content: '# Body' });
    expect(queryClient.getQueryData(queryKeys.document(other.docId))).toBeUndefined();
  });

  it('leaves a document that cannot be read to the editor, without failing', async () => {
    await api.putEditorTabs({ tabs: ['gone'], activeDocId: 'gone' });

    await expect(prefetchActiveEditorTab(queryClient)).resolves.toBeUndefined();

    expect(queryClient.getQueryData(queryKeys.editorTabs)).toEqual({ tabs: ['gone'], activeDocId: 'gone' });
    expect(queryClient.getQueryData(queryKeys.document('gone'))).toBeUndefined();
  });
});
