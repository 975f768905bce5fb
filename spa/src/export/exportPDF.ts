import { invoke, isDesktopApp } from '../frame/desktop/bridge';
import { inlineLocalImages, type ImageReader } from './exportImages';
import { buildPrintView, mountPrintView, showPrintView, unmountPrintView, waitForPrintView } from './printView';
import { safeFilename } from './safeFilename';

// PDF by printing the page itself with the print view in place of the app: on the
// desktop the shell prints into the file the user chose; in a browser the browser's
// print dialog takes over. The print view is built from each editor's document, so
// it holds every block whatever the editor draws on screen.

export interface PrintOptions {
  /** Reads local images, which travel inside the printed document. */
  readImage: ImageReader;
}

const AFTERPRINT_WAIT_MS = 60_000;

function withPdfExtension(path: string): string {
  return /\.pdf$/i.test(path) ? path : `${path}.pdf`;
}

async function exportDesktopPDF(source: HTMLElement, name: string, options: PrintOptions): Promise<boolean> {
  const path = await invoke<string | null>('plugin:dialog|save', {
    defaultPath: `${name}.pdf`,
    filters: [{ name: 'PDF', extensions: ['pdf'] }],
  });
  if (!path) return false;
  try {
    // Built in an inert document, so that local images are inlined before anything loads them.
    const view = buildPrintView(source, document.implementation.createHTMLDocument(''));
    await inlineLocalImages(view, options.readImage);
    const root = showPrintView(view);
    await waitForPrintView(root);
    await invoke('desktop_export_pdf', { path: withPdfExtension(path) });
    return true;
  } finally {
    unmountPrintView();
  }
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
    const root = mountPrintView(source);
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
