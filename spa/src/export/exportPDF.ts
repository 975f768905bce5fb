import { invoke, isDesktopApp } from '../frame/desktop/bridge';
import { mountPrintView, unmountPrintView, waitForPrintView } from './printView';
import { safeFilename } from './safeFilename';
import { drawWholeBodies } from '../editor/document/windowedBlocks';

// PDF by printing the page itself: on the desktop the shell prints into the
// file the user chose; in a browser the browser's print dialog takes over.

const AFTERPRINT_WAIT_MS = 60_000;

/** The print view of every block: a long body's editor draws them all for the copy, then goes back to drawing part of them. */
async function mountWholePrintView(source: HTMLElement): Promise<HTMLElement> {
  const drawPart = await drawWholeBodies(source);
  try {
    return mountPrintView(source);
  } finally {
    drawPart();
  }
}

function withPdfExtension(path: string): string {
  return /\.pdf$/i.test(path) ? path : `${path}.pdf`;
}

async function exportDesktopPDF(source: HTMLElement, name: string): Promise<boolean> {
  const path = await invoke<string | null>('plugin:dialog|save', {
    defaultPath: `${name}.pdf`,
    filters: [{ name: 'PDF', extensions: ['pdf'] }],
  });
  if (!path) return false;
  try {
    const root = await mountWholePrintView(source);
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
    const root = await mountWholePrintView(source);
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
export function exportPDF(source: HTMLElement, title: string, fallback: string): Promise<boolean> {
  const name = safeFilename(title, fallback);
  return isDesktopApp() ? exportDesktopPDF(source, name) : exportBrowserPDF(source, name);
}
