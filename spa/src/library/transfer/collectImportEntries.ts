import { MAX_FOLDER_DEPTH } from '../offline/folderTree';
import {
  baseName,
  checkImportEntrySize,
  importEntryKind,
  IMPORT_MAX_FILES,
  IMPORT_MAX_TOTAL_BYTES,
  ImportValidationError,
  normalizeImportPath,
  parentPath,
} from './documentTransferCore';
import { UnsupportedImportFormatError } from './importErrors';
import { readImportArchive } from './readImportArchive';

// Turns what the user picked (files, a folder's files, archives) into the
// import's entries, checking every limit before anything is written.

export const MIGRATION_ARCHIVE_FORMAT = 'vantrel-markdown-export';

export interface ImportEntry {
  /** Normalised, "/"-separated path inside the import. */
  path: string;
  /** The bytes: a picked file, or what was unzipped from an archive. */
  data: Blob | Uint8Array;
}

export interface CollectOptions {
  /** With a target folder no folders are made, so folder levels do not count. */
  countFolderLevels: boolean;
}

/** The path of a picked file: inside its picked folder, else its name. */
function pickedPath(file: File): { path: string; fromFolder: boolean } {
  const relative = file.webkitRelativePath;
  if (!relative) return { path: file.name, fromFolder: false };
  const slash = relative.replace(/\\/g, '/').indexOf('/');
  return { path: slash < 0 ? relative : relative.slice(slash + 1), fromFolder: true };
}

const sizeOf = (data: Blob | Uint8Array) => (data instanceof Uint8Array ? data.length : data.size);

class EntryCollector {
  readonly entries: ImportEntry[] = [];
  private bytes = 0;

  get remaining() {
    return { remainingFiles: IMPORT_MAX_FILES - this.entries.length, remainingBytes: IMPORT_MAX_TOTAL_BYTES - this.bytes };
  }

  add(rawPath: string, data: Blob | Uint8Array): void {
    const path = normalizeImportPath(rawPath);
    if (path === null || path.startsWith('__MACOSX/') || baseName(path).startsWith('.')) return;
    this.entries.push({ path, data });
    this.bytes += sizeOf(data);
    if (this.entries.length > IMPORT_MAX_FILES) throw new ImportValidationError('too_many_files');
    if (this.bytes > IMPORT_MAX_TOTAL_BYTES) throw new ImportValidationError('import_too_large');
  }
}

async function textOf(data: Blob | Uint8Array): Promise<string> {
  return data instanceof Uint8Array ? new TextDecoder().decode(data) : data.text();
}

/**
 * Entries of a migration archive sit under the directory of its manifest:
 * the first manifest of that format decides the root. An unreadable manifest
 * ends the search and everything is kept.
 */
async function reroot(entries: ImportEntry[]): Promise<ImportEntry[]> {
  for (const entry of entries) {
    if (importEntryKind(entry.path) !== 'manifest') continue;
    let format: unknown;
    try {
      format = (JSON.parse(await textOf(entry.data)) as { format?: unknown } | null)?.format;
    } catch {
      return entries;
    }
    if (format !== MIGRATION_ARCHIVE_FORMAT) continue;
    const root = parentPath(entry.path);
    if (root === '') return entries;
    const prefix = `${root}/`;
    return entries.filter((kept) => kept.path.startsWith(prefix)).map((kept) => ({ ...kept, path: kept.path.slice(prefix.length) }));
  }
  return entries;
}

function checkFolderLevels(entries: ImportEntry[]): void {
  for (const { path } of entries) {
    if (importEntryKind(path) !== 'markdown') continue;
    const levels = path.split('/').length - 1;
    if (levels > MAX_FOLDER_DEPTH) throw new ImportValidationError('too_deep', baseName(path));
  }
}

export async function collectImportEntries(files: readonly File[], options: CollectOptions): Promise<ImportEntry[]> {
  const collector = new EntryCollector();
  for (const file of files) {
    const { path, fromFolder } = pickedPath(file);
    const kind = importEntryKind(path);
    if (kind === 'none' || (kind === 'manifest' && !fromFolder)) {
      if (fromFolder) continue;
      throw new UnsupportedImportFormatError(file.name);
    }
    if (kind === 'archive') {
      if (file.size > IMPORT_MAX_TOTAL_BYTES) throw new ImportValidationError('import_too_large');
      for (const [entryPath, bytes] of await readImportArchive(file, collector.remaining)) collector.add(entryPath, bytes);
      continue;
    }
    if (kind !== 'manifest') checkImportEntrySize(path, file.size);
    collector.add(path, file);
  }
  const entries = await reroot(collector.entries);
  if (options.countFolderLevels) checkFolderLevels(entries);
  return entries;
}
