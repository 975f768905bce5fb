// Plain ZIP downloads of decrypted files, and files chosen in a browser's
// file input.

import { buildConfigSnapshotArchive } from './snapshotArchive';
import { validateConfigFiles, type ConfigFile } from './configPaths';

const NAME_MAX_CHARACTERS = 80;
const URL_RELEASE_DELAY_MS = 1_000;

export function configSnapshotZipName(snapshotName: string): string {
  const safe = snapshotName.replace(/[^A-Za-z0-9_.-]+/g, '_').slice(0, NAME_MAX_CHARACTERS);
  return `${safe || 'vantrel-config'}.zip`;
}

export function downloadConfigSnapshotZip(files: readonly ConfigFile[], snapshotName: string): void {
  const archive = buildConfigSnapshotArchive(validateConfigFiles(files));
  const url = URL.createObjectURL(new Blob([archive as Uint8Array<ArrayBuffer>], { type: 'application/zip' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = configSnapshotZipName(snapshotName);
  link.rel = 'noopener';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), URL_RELEASE_DELAY_MS);
}

/** A folder selection reports paths that begin with the folder's own name. */
export async function readSelectedFiles(entries: Iterable<File>): Promise<ConfigFile[]> {
  const files: ConfigFile[] = [];
  for (const file of entries) {
    files.push({ path: file.webkitRelativePath || file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
  }
  return files;
}
