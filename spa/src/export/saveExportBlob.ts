import { invoke, isDesktopApp } from '../frame/desktop/bridge';

// The one way a page-made file reaches the user: a download in a browser, the
// shell's save command on the desktop.

const REVOKE_AFTER_MS = 1000;

export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const anchor = document.createElement('a');
  anchor.href = url;
  anchor.download = fileName;
  anchor.style.display = 'none';
  document.body.appendChild(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
}

/**
 * true when saved, false when the user cancelled the desktop save dialog. A
 * shell failure rejects with its code as the error's message.
 */
export async function saveExportBlob(blob: Blob, fileName: string, extension: string): Promise<boolean> {
  if (!isDesktopApp()) {
    downloadBlob(blob, fileName);
    return true;
  }
  // WebKitGTK's page process dies on a Blob as the body of a request to the
  // shell's scheme, so the bytes go as an array.
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const saved = await invoke<boolean>('desktop_save_export', bytes, {
    headers: {
      'x-vantrel-export-filename': encodeURIComponent(fileName),
      'x-vantrel-export-extension': extension,
    },
  });
  return saved === true;
}
