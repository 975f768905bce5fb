import type { Editor } from '@tiptap/core';
import { getMarkdown } from '../editor/markdown/bridge';
import { renderMathInHtml } from '../editor/math/renderMath';
import { escapeHtmlText, exportPageHtml } from './exportStyleSheet';
import { inlineLocalImages, type ImageReader } from './exportImages';
import { highlightExportCodeBlocks } from './highlightExportCodeBlocks';
import { mathStyleSheetHref } from './mathStyleSheet';
import { safeFilename } from './safeFilename';
import { saveExportBlob } from './saveExportBlob';

// The Markdown and web-page exports of the open document.

export interface ExportOptions {
  /** Reads local images so they can travel inside the file. */
  readImage: ImageReader;
}

export function exportMarkdown(editor: Editor, title: string, fallback: string): Promise<boolean> {
  const name = safeFilename(title, fallback);
  const blob = new Blob([getMarkdown(editor)], { type: 'text/markdown;charset=utf-8' });
  return saveExportBlob(blob, `${name}.md`, 'md');
}

/** The document's HTML as it goes into the exported page: heading, math, code colours, images inside. */
export async function exportBodyHtml(editor: Editor, title: string, options: ExportOptions): Promise<string> {
  const heading = title.trim() ? `<h1>${escapeHtmlText(title)}</h1>\n` : '';
  const withMath = renderMathInHtml(heading + editor.getHTML());
  // A template's content is inert: nothing in it loads or runs while it is worked on.
  const template = document.createElement('template');
  template.innerHTML = withMath;
  highlightExportCodeBlocks(template.content);
  await inlineLocalImages(template.content, options.readImage);
  // Only the editor's own nodes, KaTeX's markup (no trusted commands) and
  // highlight spans are in it: nothing that loads or runs.
  return template.innerHTML;
}

/** The whole exported page. */
export async function exportHtmlPage(editor: Editor, title: string, fallback: string, options: ExportOptions): Promise<string> {
  const body = await exportBodyHtml(editor, title, options);
  const hasMath = body.includes('class="katex');
  return exportPageHtml(safeFilename(title, fallback), body, hasMath ? await mathStyleSheetHref() : null);
}

export async function exportHTML(editor: Editor, title: string, fallback: string, options: ExportOptions): Promise<boolean> {
  const name = safeFilename(title, fallback);
  const page = await exportHtmlPage(editor, title, fallback, options);
  return saveExportBlob(new Blob([page], { type: 'text/html;charset=utf-8' }), `${name}.html`, 'html');
}
