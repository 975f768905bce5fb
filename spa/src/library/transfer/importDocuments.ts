import { ApiError } from '../../frame/api/apiError';
import { getSession } from '../../frame/api/operations/auth';
import { releaseUnusedImages, retainImportImages, uploadImage } from '../../frame/api/operations/images';
import { createDocument, createFolder } from '../../frame/api/operations/library';
import { prepareImportedImage } from '../images/compression/prepareImportedImage';
import { collectImportEntries, type ImportEntry } from './collectImportEntries';
import {
  baseName,
  extractImageReferences,
  fileExtension,
  importImageType,
  ImportValidationError,
  parentPath,
  resolveImageReference,
  rewriteImageReferences,
  runWithConcurrency,
  truncateCodePoints,
  withoutControlCharacters,
} from './documentTransferCore';
import { ImportCheckError, ImportInterruptedError, type ImportPhase, type ImportResult } from './importErrors';
import { retryOnRateLimit } from './retryOnRateLimit';

// Imports Markdown files with the images they refer to into the account that
// started the import. It can stop halfway (rate limits, quotas, a failed
// check) and then continue without creating anything twice: what was
// uploaded and created is remembered until the import ends.

export interface ImportOptions {
  /** The account the import writes for; the signed-in account when absent. */
  owner?: string;
  signal?: AbortSignal;
  /** Throws when the import may no longer write. */
  assertActive?: () => void;
  /** Fails when the session no longer belongs to the owner. */
  checkSession?: () => Promise<void>;
  onWaitingChange?: (waiting: boolean) => void;
}

export type ImportProgress = (done: number, total: number) => void;

const IMAGE_UPLOAD_CONCURRENCY = 3;
const FOLDER_NAME_MAX = 100;
const TITLE_MAX = 200;
const RESUMABLE_CODES: readonly string[] = [
  'folder_count_limit_reached',
  'document_count_limit_reached',
  'storage_quota_exceeded',
  'image_quota_exceeded',
  'image_record_failed',
  'image_upload_unavailable',
  'image_unavailable',
];

interface ImportDocument {
  path: string;
  markdown: string;
  /** Reference as written -> image path in the import. */
  references: Map<string, string>;
}

interface UploadedImportImage {
  url: string;
  key: string;
}

let importRunning = false;

async function ownerOf(options: ImportOptions): Promise<string> {
  if (options.owner) return options.owner;
  const user = (await getSession()).user;
  if (!user) throw new ApiError(401, 'Not logged in', { code: 'unauthorized' });
  return user.authUserId;
}

const decoder = new TextDecoder();

async function markdownOf(entry: ImportEntry): Promise<string> {
  const text = entry.data instanceof Uint8Array ? decoder.decode(entry.data) : await entry.data.text();
  // The bytes are not needed again once decoded.
  entry.data = new Uint8Array(0);
  return text;
}

function isResumable(cause: unknown): boolean {
  if (cause instanceof ImportCheckError) return true;
  return cause instanceof ApiError && (cause.status === 429 || (cause.code !== undefined && RESUMABLE_CODES.includes(cause.code)));
}

const isAccountChange = (cause: unknown) => cause instanceof ApiError && cause.code === 'import_account_changed';

function folderName(directory: string): string {
  return truncateCodePoints(withoutControlCharacters(baseName(directory)), FOLDER_NAME_MAX) || 'Imported';
}

function documentTitle(path: string): string {
  const name = baseName(path);
  const extension = fileExtension(name);
  return truncateCodePoints(withoutControlCharacters(extension ? name.slice(0, -(extension.length + 1)) : name), TITLE_MAX);
}

class DocumentImport {
  private readonly uploaded = new Map<string, UploadedImportImage>();
  private readonly created = new Set<string>();
  private readonly folders = new Map<string, Promise<string>>();
  private flattenedGifCount = 0;
  private ended = false;
  private done = 0;

  constructor(
    private readonly owner: string,
    private readonly documents: ImportDocument[],
    private readonly images: Map<string, ImportEntry>,
    private readonly targetFolderId: string | undefined,
    private readonly onProgress: ImportProgress,
    private readonly options: ImportOptions,
  ) {}

  get total(): number {
    return this.images.size + this.documents.length;
  }

  private assertActive(): void {
    if (this.ended) throw new ImportValidationError('import_ended');
    this.options.signal?.throwIfAborted();
    this.options.assertActive?.();
  }

  private async checkSession(): Promise<void> {
    try {
      await this.options.checkSession?.();
    } catch (failure) {
      if (this.options.signal?.aborted || this.ended) throw failure;
      throw new ImportCheckError(failure, 'session-check');
    }
  }

  private retrying<T>(call: () => Promise<T>): Promise<T> {
    return retryOnRateLimit(call, {
      signal: this.options.signal,
      assertActive: () => this.assertActive(),
      checkSession: () => this.checkSession(),
      onWaitingChange: this.options.onWaitingChange,
    });
  }

  private report(): void {
    this.done += 1;
    this.onProgress(this.done, this.total);
  }

  /** Keeps the images uploaded by an earlier run; those the service lost are uploaded again. */
  private async recheckUploadedImages(): Promise<void> {
    const byKey = new Map([...this.uploaded].map(([path, image]) => [image.key, path]));
    let answer: { missingKeys: string[]; unrecordedKeys: string[] };
    try {
      answer = await this.retrying(() => retainImportImages([...byKey.keys()], this.owner));
    } catch (failure) {
      if (isAccountChange(failure) || this.options.signal?.aborted || this.ended) throw failure;
      throw new ImportCheckError(failure, 'image-check');
    }
    for (const key of [...answer.missingKeys, ...answer.unrecordedKeys]) {
      const path = byKey.get(key);
      if (path !== undefined && this.uploaded.delete(path)) this.done -= 1;
    }
  }

  private async uploadOne(path: string, entry: ImportEntry): Promise<void> {
    const type = importImageType(path)!;
    const original = new File([entry.data as BlobPart], baseName(path), { type });
    const prepared = await prepareImportedImage(original, entry.data instanceof Uint8Array ? entry.data : undefined);
    this.assertActive();
    const image = await this.retrying(() => uploadImage(prepared.file, { purpose: 'persistent', owner: this.owner }));
    this.uploaded.set(path, { url: image.url, key: image.key });
    if (prepared.flattenedAnimation) this.flattenedGifCount += 1;
    this.report();
  }

  private ensureFolder(directory: string): Promise<string> {
    let folder = this.folders.get(directory);
    if (!folder) {
      const parent = parentPath(directory);
      folder = (async () => {
        const parentFolderId = parent === '' ? null : await this.ensureFolder(parent);
        this.assertActive();
        const answer = await this.retrying(() => createFolder({ name: folderName(directory), parentFolderId }, this.owner));
        return answer.folder.folderId;
      })();
      this.folders.set(directory, folder);
      // A failed level is made again on the next run.
      folder.catch(() => this.folders.delete(directory));
    }
    return folder;
  }

  private async createDocument(document: ImportDocument): Promise<void> {
    const directory = parentPath(document.path);
    const folderId = this.targetFolderId ?? (directory === '' ? null : await this.ensureFolder(directory));
    const urls = new Map<string, string>();
    for (const [reference, path] of document.references) {
      const image = this.uploaded.get(path);
      if (image) urls.set(reference, image.url);
    }
    const content = rewriteImageReferences(document.markdown, urls);
    this.assertActive();
    await this.retrying(() => createDocument({ title: documentTitle(document.path), content, folderId }, this.owner));
    this.created.add(document.path);
    this.report();
  }

  private async write(): Promise<ImportResult> {
    this.assertActive();
    await this.checkSession();
    this.assertActive();
    if (this.uploaded.size > 0) await this.recheckUploadedImages();
    const pendingImages = [...this.images].filter(([path]) => !this.uploaded.has(path));
    await runWithConcurrency(pendingImages, IMAGE_UPLOAD_CONCURRENCY, ([path, entry]) => this.uploadOne(path, entry));
    for (const document of this.documents) {
      if (!this.created.has(document.path)) await this.createDocument(document);
    }
    return { imported: this.created.size, flattenedGifCount: this.flattenedGifCount };
  }

  /** One run: everything not yet done. */
  async run(): Promise<ImportResult> {
    if (importRunning) throw new ImportValidationError('import_already_running');
    importRunning = true;
    let phase: ImportPhase = 'write';
    try {
      const result = await this.write();
      this.end();
      return result;
    } catch (cause) {
      if (cause instanceof ImportCheckError) phase = cause.phase;
      throw this.stopped(cause, phase);
    } finally {
      importRunning = false;
    }
  }

  private stopped(cause: unknown, phase: ImportPhase): unknown {
    if (isAccountChange(cause) || this.ended || this.options.signal?.aborted) {
      this.end();
      return cause;
    }
    const canResume = isResumable(cause);
    return new ImportInterruptedError({
      cause,
      imported: this.created.size,
      total: this.documents.length,
      canResume,
      phase,
      resume: () => (canResume && !this.ended ? this.run() : Promise.reject(new ImportValidationError('import_result_uncertain'))),
      discard: () => this.end(),
    });
  }

  /** Ends the import: images it uploaded that no document kept are given back. */
  end(): void {
    if (this.ended) return;
    this.ended = true;
    const keys = [...this.uploaded.values()].map((image) => image.key);
    if (keys.length > 0) void releaseUnusedImages(keys, this.owner).catch(() => undefined);
  }
}

/**
 * Imports the Markdown files among the picked files, folders' files and
 * archives, with their images, into the target folder (none: their folders
 * are made again). Fails with ImportInterruptedError when it stops after it
 * began writing; that error can resume it.
 */
export async function importDocumentsFromFiles(
  files: readonly File[],
  onProgress: ImportProgress,
  targetFolderId?: string,
  options: ImportOptions = {},
): Promise<ImportResult> {
  const owner = await ownerOf(options);
  if (importRunning) throw new ImportValidationError('import_already_running');
  const entries = await collectImportEntries(files, { countFolderLevels: targetFolderId === undefined });
  const byPath = new Map(entries.map((entry) => [entry.path, entry]));
  const markdownEntries = entries.filter((entry) => fileExtension(entry.path) === 'md').sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  if (markdownEntries.length === 0) throw new ImportValidationError('no_markdown_files');
  const images = new Map<string, ImportEntry>();
  const documents: ImportDocument[] = [];
  for (const entry of markdownEntries) {
    const markdown = await markdownOf(entry);
    const references = new Map<string, string>();
    for (const reference of extractImageReferences(markdown)) {
      const path = resolveImageReference(entry.path, reference);
      const image = path === null ? undefined : byPath.get(path);
      if (path === null || !image || importImageType(path) === null) continue;
      references.set(reference, path);
      images.set(path, image);
    }
    documents.push({ path: entry.path, markdown, references });
  }
  const run = new DocumentImport(owner, documents, images, targetFolderId, onProgress, options);
  onProgress(0, run.total);
  return run.run();
}
