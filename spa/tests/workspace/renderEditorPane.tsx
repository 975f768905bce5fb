import type { Editor } from '@tiptap/core';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, waitFor } from '@testing-library/react';
import { expect } from 'vitest';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import type { DocumentSaver } from '../../src/workspace/documentSaver';
import { EditorPane } from '../../src/workspace/EditorPane';

/** One visible pane of a signed-in (not local) library on a document; answers its editor once ready. */
export async function renderEditorPane(docId: string, saver: DocumentSaver): Promise<Editor> {
  let editor: Editor | null = null;
  render(
    <I18nProvider>
      <QueryClientProvider client={new QueryClient()}>
        <EditorPane docId={docId} visible historyAvailable localMode={false} saver={saver} onEditorReady={(_docId, ready) => (editor = ready)} />
      </QueryClientProvider>
    </I18nProvider>,
  );
  await waitFor(() => expect(editor).not.toBeNull());
  return editor!;
}
