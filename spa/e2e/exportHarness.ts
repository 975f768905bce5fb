// A page with an editor and the real export writers, for browser tests of the
// exported files. The local image store is the outside world here: it answers
// from images drawn in this page.
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../src/editor/extensions';
import { setMarkdown } from '../src/editor/markdown/bridge';
import { bytesToBase64 } from '../src/export/exportImages';
import { buildDocx } from '../src/export/buildDocx';
import { exportHtmlPage } from '../src/export/exportDocument';
import { getMarkdown } from '../src/editor/markdown/bridge';
import { mountPrintView } from '../src/export/printView';
import '../src/export/print.css';
import { renderLatex } from '../src/editor/math/renderMath';
import texts from '../src/frame/i18n/locales/en/editor';

export const LOCAL_PNG = 'vantrel-local-image://11111111-2222-4333-8444-555555555555';
export const LOCAL_WEBP = 'vantrel-local-image://66666666-7777-4888-8999-000000000000';

declare global {
  interface Window {
    exportHarness?: {
      load(markdown: string): void;
      html(title: string): Promise<string>;
      docx(title: string): Promise<string>;
      markdown(): string;
      /** Puts the editor's print view on the page. */
      print(): void;
      /** KaTeX's own markup of a display formula, as the screen shows it. */
      katex(latex: string): string;
    };
  }
}

async function drawn(width: number, height: number, type: string): Promise<Uint8Array> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#b93b28';
  context.fillRect(0, 0, width, height);
  const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), type));
  return new Uint8Array(await blob.arrayBuffer());
}

const images = new Map<string, Uint8Array>();
const ready = (async () => {
  images.set(LOCAL_PNG, await drawn(1200, 800, 'image/png'));
  images.set(LOCAL_WEBP, await drawn(64, 32, 'image/webp'));
  images.set('https://images.test/diagram.svg', new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"/>'));
})();

async function readImage(source: string): Promise<Response> {
  await ready;
  const bytes = images.get(source);
  return bytes ? new Response(bytes as Uint8Array<ArrayBuffer>) : new Response(null, { status: 404 });
}

const element = document.getElementById('root')!;
const editor = new Editor({ element, extensions: createEditorExtensions('', { texts, errorText: () => undefined }) });

window.exportHarness = {
  load: (markdown) => setMarkdown(editor, markdown),
  html: (title) => exportHtmlPage(editor, title, 'Untitled', { readImage }),
  docx: async (title) => {
    const blob = await buildDocx(editor, title, { imageFailed: 'Export failed' }, { readImage });
    return bytesToBase64(new Uint8Array(await blob.arrayBuffer()));
  },
  markdown: () => getMarkdown(editor),
  print: () => {
    mountPrintView(editor.view.dom);
  },
  katex: (latex) => renderLatex(latex, 'block', true, 'html'),
};
