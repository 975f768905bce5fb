import type { Editor } from '@tiptap/core';
import type { ImageReader } from './exportImages';

// Runs one export of the open document at a time, for the native menu now
// and for the export menu later. The writers load on demand.

export type ExportKind = 'md' | 'html' | 'docx' | 'pdf';

export const EXPORT_KIND_BY_MENU_ACTION: Readonly<Record<string, ExportKind>> = {
  'export-markdown': 'md',
  'export-html': 'html',
  'export-docx': 'docx',
  'export-pdf': 'pdf',
};

/** What is exported: the editor, its title and the pane's printable area. */
export interface ExportTarget {
  editor: Editor | null;
  title: string;
  printSource: HTMLElement | null;
}

export interface ExportRunnerServices {
  /** The interface language's fallback name and generic failure text. */
  texts: { untitled: string; failed: string };
  /** The dictionary text of a failure code, if it has one. */
  errorText(code: string): string | undefined;
  readImage: ImageReader;
  /** Noted once the user has exported anything. */
  trackFirstExport(): void;
}

export type ExportOutcome =
  | { status: 'saved' }
  | { status: 'cancelled' }
  | { status: 'busy' }
  | { status: 'failed'; message: string };

async function runKind(kind: ExportKind, target: ExportTarget, services: ExportRunnerServices): Promise<boolean> {
  const fallback = services.texts.untitled;
  const { editor, title, printSource } = target;
  if (kind === 'pdf') {
    if (!printSource) throw new Error('export_target_missing');
    const { exportPDF } = await import('./exportPDF');
    return exportPDF(printSource, title, fallback, { readImage: services.readImage });
  }
  if (!editor) throw new Error('export_target_missing');
  if (kind === 'docx') {
    const [{ buildDocx }, { safeFilename }, { saveExportBlob }] = await Promise.all([
      import('./buildDocx'),
      import('./safeFilename'),
      import('./saveExportBlob'),
    ]);
    const blob = await buildDocx(editor, title, { imageFailed: services.texts.failed }, { readImage: services.readImage });
    return saveExportBlob(blob, `${safeFilename(title, fallback)}.docx`, 'docx');
  }
  const { exportHTML, exportMarkdown } = await import('./exportDocument');
  return kind === 'md' ? exportMarkdown(editor, title, fallback) : exportHTML(editor, title, fallback, { readImage: services.readImage });
}

export function createExportRunner(): (kind: ExportKind, target: ExportTarget, services: ExportRunnerServices) => Promise<ExportOutcome> {
  let running = false;
  return async (kind, target, services) => {
    if (running) return { status: 'busy' };
    running = true;
    try {
      const saved = await runKind(kind, target, services);
      if (!saved) return { status: 'cancelled' };
      services.trackFirstExport();
      return { status: 'saved' };
    } catch (error) {
      const code = error instanceof Error ? error.message : String(error);
      return { status: 'failed', message: services.errorText(code) ?? services.texts.failed };
    } finally {
      running = false;
    }
  };
}
