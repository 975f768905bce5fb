import { invoke, isDesktopApp } from '../frame/desktop/bridge';
import { inlineLocalImages, type ImageReader } from './exportImages';
import { printDocumentHtml } from './printDocument';
import { buildPrintView, mountPrintView, unmountPrintView, waitForPrintView } from './printView';
import { safeFilename } from './safeFilename';
import { drawWholeBodies } from '../editor/document/windowedBlocks';

// PDF by printing the print view: on the desktop the shell prints it from a
// view of its own into the file the user chose, so the page on screen is
// never restyled for paper and back; in a browser the page mounts it and the
// browser's print dialog takes over.

export interface PrintOptions {
  /** Reads local images, which travel inside the printed document. */
  readImage: ImageReader;
}

const AFTERPRINT_WAIT_MS = 60_000;

/** The print view of every block: a long body's editor draws them all for the copy, then goes back to drawing part of them. */
async function wholePrintView(source: HTMLElement, build: (whole: HTMLElement) => HTMLElement): Promise<HTMLElement> {
  const drawPart = await drawWholeBodies(source);
  try {
    return build(source);
  } finally {
    drawPart();
  }
}

function withPdfExtension(path: string): string {
  return /\.pdf$/i.test(path) ? path : `${path}.pdf`;
}

async function exportDesktopPDF(source: HTMLElement, name: string, options: PrintOptions): Promise<boolean> {
  const path = await invoke<string | null>('plugin:dialog|save', {
    defaultPath: `${name}.pdf`,
    filters: [{ name: 'PDF', extensions: ['pdf'] }],
  });
  if (!path) return false;
  // Built in a document of its own: nothing in it loads or runs here.
  const view = await wholePrintView(source, (whole) => buildPrintView(whole, document.implementation.createHTMLDocument('')));
  await inlineLocalImages(view, options.readImage);
  await invoke('desktop_export_pdf_document', new TextEncoder().encode(printDocumentHtml(view)));
  await invoke('desktop_export_pdf', { path: withPdfExtension(path) });
  return true;
}

async function exportBrowserPDF(source: HTMLElement, name: string): Promise<boolean> {
  const previousTitle = document.title;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let cleaned = false;
  const cleanUp = () => {
    if (cleaned) return;
    cleaned = true;
    clearTimeout(timer);
    unmountPrintView();
    document.title = previousTitle;
    window.removeEventListener('afterprint', cleanUp);
  };
  try {
    const root = await wholePrintView(source, mountPrintView);
    await waitForPrintView(root);
    document.title = name;
    window.addEventListener('afterprint', cleanUp, { once: true });
    timer = setTimeout(cleanUp, AFTERPRINT_WAIT_MS);
    window.print();
    return true;
  } catch (error) {
    cleanUp();
    throw error;
  }
}

/** false when the desktop save dialog was cancelled; true once printed. */
export function exportPDF(source: HTMLElement, title: string, fallback: string, options: PrintOptions): Promise<boolean> {
  const name = safeFilename(title, fallback);
  return isDesktopApp() ? exportDesktopPDF(source, name, options) : exportBrowserPDF(source, name);
}
