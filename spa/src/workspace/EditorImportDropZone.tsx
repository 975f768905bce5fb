import type { DragEvent, ReactNode } from 'react';
import { useRef, useState } from 'react';
import { useI18n } from '../frame/i18n/I18nProvider';
import type { PageImport } from '../library/pages/libraryImport';
import { PageImportRecovery } from '../library/pages/libraryImport';

// The editor page's main column takes dropped Markdown files and imports them
// into the root folder. Drags that carry only images are the editor's.

const isMarkdownFile = (file: File) => file.name.toLowerCase().endsWith('.md');

/** A drag of files that is not made of images alone. */
function carriesImportableFiles(event: DragEvent): boolean {
  const transfer = event.dataTransfer;
  if (!transfer || !Array.from(transfer.types).includes('Files')) return false;
  const files = Array.from(transfer.items ?? []).filter((item) => item.kind === 'file');
  return files.length === 0 || !files.every((item) => item.type.startsWith('image/'));
}

export function EditorImportDropZone({ pageImport, children }: { pageImport: PageImport; children: ReactNode }) {
  const { t } = useI18n();
  const { importer, notice } = pageImport;
  const [dragging, setDragging] = useState(false);
  const depth = useRef(0);

  const onDragEnter = (event: DragEvent) => {
    if (!carriesImportableFiles(event)) return;
    event.preventDefault();
    depth.current += 1;
    setDragging(true);
  };
  const onDragOver = (event: DragEvent) => {
    if (!carriesImportableFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = importer.blocked ? 'none' : 'copy';
  };
  const onDragLeave = (event: DragEvent) => {
    if (!carriesImportableFiles(event)) return;
    depth.current = Math.max(0, depth.current - 1);
    if (depth.current === 0) setDragging(false);
  };
  const onDrop = (event: DragEvent) => {
    if (!carriesImportableFiles(event)) return;
    event.preventDefault();
    depth.current = 0;
    setDragging(false);
    if (importer.blocked) return;
    const files = Array.from(event.dataTransfer.files).filter(isMarkdownFile);
    if (files.length > 0) pageImport.start(files);
  };

  const overlay = dragging ? (importer.busy ? t.transfer.importing : t.transfer.importDropHint) : null;
  const failure = notice?.error && !importer.pending && !importer.waiting ? notice.message : null;
  return (
    <div className="relative flex min-h-0 min-w-0 flex-1 flex-col" onDragEnter={onDragEnter} onDragOver={onDragOver} onDragLeave={onDragLeave} onDrop={onDrop}>
      <div className="px-4 pt-2 empty:hidden">
        <PageImportRecovery pageImport={pageImport} />
        {failure ? (
          <p role="alert" className="mb-2 text-sm text-[var(--cinnabar)]">
            {failure}
          </p>
        ) : null}
      </div>
      {children}
      {overlay ? (
        <div
          role="status"
          className="pointer-events-none absolute inset-2 z-20 flex items-center justify-center rounded-xl border-2 border-dashed border-[var(--cinnabar)] bg-[var(--ink-paper-soft)]/90 text-sm font-medium text-[var(--ink-strong)]"
        >
          {overlay}
        </div>
      ) : null}
    </div>
  );
}
