import type { Editor } from '@tiptap/core';
import { DOMSerializer } from '@tiptap/pm/model';
import { getMarkdown } from '../editor/markdown/bridge';
import { formulaHtml } from '../editor/math/renderMath';
import { exportPageHtml } from './exportStyleSheet';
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
  // A document of its own has no window: nothing in it loads or runs while it
  // is worked on, and the body is serialised once, at the end.
  const inert = document.implementation.createHTMLDocument('');
  const body = inert.createElement('div');
  if (title.trim()) {
    const heading = inert.createElement('h1');
    heading.textContent = title;
    body.append(heading, '\n');
  }
  body.append(DOMSerializer.fromSchema(editor.schema).serializeFragment(editor.state.doc.content, { document: inert }));
  highlightExportCodeBlocks(body);
  await inlineLocalImages(body, options.readImage);
  // Only the editor's own nodes, KaTeX's markup (no trusted commands) and
  // highlight spans are in it: nothing that loads or runs.
  return htmlWithFormulas(body);
}

// Stands in the tree for a formula's markup until the text is written.
const FORMULA_MARK = '\uE000';

/**
 * The body's HTML with every formula drawn. KaTeX writes text, and a long
 * document's formulas come to megabytes of it: put into the written text,
 * they are never parsed into the tree and written out again.
 */
function htmlWithFormulas(body: HTMLElement): string {
  const marked: HTMLElement[] = [];
  const formulas: string[] = [];
  for (const element of Array.from(body.querySelectorAll<HTMLElement>('[data-type="block-math"], [data-type="inline-math"]'))) {
    const html = formulaHtml(element.getAttribute('data-latex') ?? '', element.dataset.type === 'block-math' ? 'block' : 'inline');
    if (html === null) {
      element.remove();
      continue;
    }
    element.textContent = FORMULA_MARK;
    marked.push(element);
    formulas.push(html);
  }
  const pieces = body.innerHTML.split(FORMULA_MARK);
  if (pieces.length === formulas.length + 1) {
    const written = [pieces[0]];
    formulas.forEach((formula, index) => written.push(formula, pieces[index + 1]));
    return written.join('');
  }
  // The document itself holds the mark: the formulas go into the tree after all.
  marked.forEach((element, index) => {
    element.innerHTML = formulas[index];
  });
  return body.innerHTML;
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
