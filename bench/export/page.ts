// Runs inside the browser engine: the exports of the dialect's 1 MB document
// with the real writers, images drawn in the page.
import { getMarkdown, setMarkdown } from '../../spa/src/editor/markdown/bridge';
import { buildDocx } from '../../spa/src/export/buildDocx';
import { exportBodyHtml } from '../../spa/src/export/exportDocument';
import { exportPageHtml } from '../../spa/src/export/exportStyleSheet';
import { highlightExportCodeBlocks } from '../../spa/src/export/highlightExportCodeBlocks';
import { formulaHtml } from '../../spa/src/editor/math/renderMath';
import { DOMSerializer } from '../../spa/node_modules/@tiptap/pm/model';
// Bare imports do not resolve from outside the page's folder.
import { Editor } from '../../spa/node_modules/@tiptap/core';
import { createEditorExtensions } from '../../spa/src/editor/extensions';
import { mixedMarkdown } from '../markdown/corpus';

const IMAGES = 50;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function timed(runs: number, task: () => Promise<unknown>): Promise<number> {
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await task();
    samples.push(performance.now() - start);
  }
  return median(samples);
}

async function drawnPng(index: number): Promise<Uint8Array> {
  const canvas = document.createElement('canvas');
  canvas.width = 800;
  canvas.height = 600;
  const context = canvas.getContext('2d')!;
  context.fillStyle = `hsl(${(index * 37) % 360} 60% 50%)`;
  context.fillRect(0, 0, 800, 600);
  const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), 'image/png'));
  return new Uint8Array(await blob.arrayBuffer());
}

export async function run(size = 1_000_000) {
  // The plain nodes: the exports read the document, not the editing views.
  const editor = new Editor({ element: document.createElement('div'), extensions: createEditorExtensions('') });
  const body = mixedMarkdown(size);
  const images = new Map<string, Uint8Array>();
  const withImages = [body.text];
  for (let i = 0; i < IMAGES; i++) {
    const source = `vantrel-local-image://00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;
    images.set(source, await drawnPng(i));
    withImages.push(`![figure ${i}](${source})`);
  }
  const readImage = async (source: string) => new Response((images.get(source) ?? null) as BodyInit | null, { status: images.has(source) ? 200 : 404 });

  setMarkdown(editor, body.text);
  const markdown = await timed(5, async () => new Blob([getMarkdown(editor)], { type: 'text/markdown;charset=utf-8' }));
  // The math style sheet is built once per page and then reused: it is not part of each export.
  const html = await timed(3, async () => exportPageHtml('Bench', await exportBodyHtml(editor, 'Bench', { readImage }), null));
  // Where the web page's time goes, one pass of each step as the export takes it.
  const inert = document.implementation.createHTMLDocument('');
  const container = inert.createElement('div');
  const htmlPhases: Record<string, number> = {};
  const phase = (name: string, step: () => unknown) => {
    const start = performance.now();
    step();
    htmlPhases[name] = performance.now() - start;
  };
  phase('serialise', () => container.append(DOMSerializer.fromSchema(editor.schema).serializeFragment(editor.state.doc.content, { document: inert })));
  phase('code', () => highlightExportCodeBlocks(container));
  const formulas = Array.from(container.querySelectorAll<HTMLElement>('[data-type$="-math"]'));
  phase(`${formulas.length} formulas (KaTeX alone)`, () =>
    formulas.forEach((element) => formulaHtml(element.getAttribute('data-latex') ?? '', element.dataset.type === 'block-math' ? 'block' : 'inline')),
  );
  phase('text', () => container.innerHTML);
  setMarkdown(editor, withImages.join('\n\n'));
  const docx = await timed(3, () => buildDocx(editor, 'Bench', { imageFailed: 'Export failed' }, { readImage }));
  return { bytes: body.text.length, blocks: body.blocks, markdown, html, htmlPhases, docx, images: IMAGES };
}
