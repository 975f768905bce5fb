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
 * shell failure rejects with its code as the error's message. A large file
 * made in memory may come as its bytes, which the shell then gets without a
 * further copy.
 */
export async function saveExportBlob(
  file: Blob | Uint8Array<ArrayBuffer>,
  fileName: string,
  extension: string,
  type = 'application/octet-stream',
): Promise<boolean> {
  if (!isDesktopApp()) {
    downloadBlob(file instanceof Blob ? file : new Blob([file], { type }), fileName);
    return true;
  }
  // WebKitGTK's page process dies on a Blob as the body of a request to the
  // shell's scheme, so the bytes go as an array.
  const bytes = file instanceof Blob ? new Uint8Array(await file.arrayBuffer()) : file;
  const saved = await invoke<boolean>('desktop_save_export', bytes, {
    headers: {
      'x-vantrel-export-filename': encodeURIComponent(fileName),
      'x-vantrel-export-extension': extension,
    },
  });
  return saved === true;
}
