// A page that mounts the documents panel alone over a synthetic library, for
// browser tests of file drops and for the panel benchmark.
// Query: folders (top-level folders), children (subfolders of each), documents (per folder).
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../src/styles.css';
import type { DocumentSummary, Folder } from '../src/frame/api/operations/library';
import { I18nProvider } from '../src/frame/i18n/I18nProvider';
import { DocumentsPanel } from '../src/workspace/documents/DocumentsPanel';

declare global {
  interface Window {
    harnessCalls?: Array<{ call: string; args: unknown[] }>;
  }
}

const query = new URLSearchParams(location.search);
const topLevel = Number(query.get('folders') ?? 2);
const children = Number(query.get('children') ?? 0);
const perFolder = Number(query.get('documents') ?? 2);

function library(): { folders: Folder[]; documents: DocumentSummary[] } {
  const folders: Folder[] = [];
  for (let top = 0; top < topLevel; top++) {
    folders.push({ folderId: `f${top}`, name: `Folder ${top}`, parentFolderId: null, organizerKind: null });
    for (let child = 0; child < children; child++) folders.push({ folderId: `f${top}-${child}`, name: `Folder ${top}.${child}`, parentFolderId: `f${top}`, organizerKind: null });
  }
  const documents: DocumentSummary[] = [];
  for (const folder of folders) {
    for (let index = 0; index < perFolder; index++) {
      documents.push({
        docId: `${folder.folderId}-d${index}`,
        title: `Document ${index} of ${folder.name}`,
        folderId: folder.folderId,
        sortOrder: index,
        revision: 1,
        createdAt: '2026-01-01T00:00:00.000Z',
        updatedAt: '2026-02-03T00:00:00.000Z',
        tags: index % 3 === 0 ? ['draft', 'team', 'q1'] : [],
      });
    }
  }
  return { folders, documents };
}

window.harnessCalls = [];
const record =
  (call: string, answer?: unknown) =>
  (...args: unknown[]) => {
    window.harnessCalls!.push({ call, args: args.map((arg) => (Array.isArray(arg) && arg[0] instanceof File ? arg.map((file: File) => file.name) : arg)) });
    return answer;
  };

function Harness() {
  const [{ folders, documents }] = useState(library);
  return (
    <div style={{ height: '100vh', width: 320, display: 'flex', flexDirection: 'column', borderRight: '1px solid #ddd' }}>
      <DocumentsPanel
        documents={documents}
        folders={folders}
        activeDocId={null}
        loading={false}
        creating={false}
        onSelect={record('select')}
        onCreate={record('create')}
        onCreateFolder={record('createFolder')}
        onRenameFolder={record('renameFolder')}
        onRenameDoc={record('renameDoc', Promise.resolve(true)) as (docId: string, title: string) => Promise<boolean>}
        onDelete={record('delete')}
        onDeleteMany={record('deleteMany', Promise.resolve(true)) as () => Promise<boolean>}
        onDeleteFolder={record('deleteFolder')}
        onMoveDoc={record('moveDoc')}
        onMoveMany={record('moveMany', Promise.resolve(true)) as () => Promise<boolean>}
        onReorderDocuments={record('reorder')}
        onMoveFolder={record('moveFolder')}
        onImport={record('import')}
      />
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <I18nProvider>
    <Harness />
  </I18nProvider>,
);
