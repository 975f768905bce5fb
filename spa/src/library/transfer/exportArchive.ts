// "Export all": every document of the library as a Markdown file in its
// folder, with the images it refers to, packed into one ZIP that the import
// reads back.
import { AsyncZipDeflate, Zip, ZipDeflate } from 'fflate';
import { saveExportBlob } from '../../export/saveExportBlob';
import { safeFilename } from '../../export/safeFilename';
import { getImageHostOrigin } from '../../frame/config';
import { isDesktopApp } from '../../frame/desktop/bridge';
import { loadDesktopStore } from '../../frame/api/desktopStore';
import { fetchAppResource } from '../../frame/api/fetchAppResource';
import { responseFromDataUrl } from '../../frame/api/localImages';
import { getDocument } from '../../frame/api/operations/library';
import { trackProductEvent } from '../../frame/api/operations/engagement';
import { IMAGE_PROXY_PREFIX, parseHostedImagePath, parseLocalImageSource } from '../images/imageReference';
import type { DocumentSummary, Folder } from '../offline/types';
import { extractImageReferences, rewriteImageReferences, runWithConcurrency } from './documentTransferCore';

export const EXPORT_ROOT = 'Vantrel Export';
export const EXPORT_MANIFEST_FORMAT = 'vantrel-markdown-export';
const COMPRESSION_LEVEL = 6;
/** Files at least this large are compressed in a worker; smaller ones cost less than a worker's start. */
const WORKER_FILE_BYTES = 160_000;
const MAX_RUNNING_WORKERS = Math.min(8, Math.max(2, globalThis.navigator?.hardwareConcurrency ?? 4));
/** The page thread gets a turn after this many files compressed in it. */
const FILES_PER_TURN = 50;
/** Documents loaded at the same time. */
const LOADING_CONCURRENCY = 32;
/** Images fetched at the same time: each passes through several copies on its way in. */
const IMAGE_CONCURRENCY = 4;

const EXTENSION_BY_TYPE: Record<string, string> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/gif': 'gif',
  'image/webp': 'webp',
};

export type ExportProgress = (done: number, total: number) => void;

export interface MarkdownExportManifest {
  format: typeof EXPORT_MANIFEST_FORMAT;
  version: 1;
  generatedAt: string;
  documents: number;
  images: number;
  failedImages: string[];
}

type StoredImage = { assetPath: string } | { failed: string };

/** "vantrel-export-" + today's UTC date + ".zip". */
export function exportArchiveName(now: Date): string {
  return `vantrel-export-${now.toISOString().slice(0, 10)}.zip`;
}

/** Safe folder names from the root down to the document's folder; the walk stops at a loop or a missing folder. */
export function folderPathOf(folderId: string | null, folders: ReadonlyMap<string, Folder>): string[] {
  const names: string[] = [];
  const visited = new Set<string>();
  let current = folderId;
  while (current && !visited.has(current)) {
    visited.add(current);
    const folder = folders.get(current);
    if (!folder) break;
    names.unshift(safeFilename(folder.name, 'Folder'));
    current = folder.parentFolderId;
  }
  return names;
}

/** Hands out archive paths, adding "-2", "-3"… before ".md" where a path (ignoring case) is taken. */
export function createPathAllocator(): (directory: string, title: string) => string {
  const used = new Set<string>();
  return (directory, title) => {
    const stem = (directory ? `${directory}/` : '') + safeFilename(title, 'Untitled');
    let path = `${stem}.md`;
    for (let counter = 2; used.has(path.toLowerCase()); counter += 1) path = `${stem}-${counter}.md`;
    used.add(path.toLowerCase());
    return path;
  };
}

/** A hosted image: in the shell a cached copy from the offline store when there is one, else the service. */
async function fetchHostedImage(key: string): Promise<Response> {
  const path = IMAGE_PROXY_PREFIX + key;
  if (isDesktopApp()) {
    const resolve = (await loadDesktopStore()).desktopResolveImageSource;
    const source = resolve ? await resolve(path) : null;
    const cached = source ? responseFromDataUrl(source) : null;
    if (cached) return cached;
  }
  return fetchAppResource(path, { credentials: 'include' });
}

async function storeImage(files: ArchiveFiles, reference: string): Promise<StoredImage | null> {
  const key = parseHostedImagePath(reference, getImageHostOrigin());
  const localId = key ? null : parseLocalImageSource(reference);
  if (!key && !localId) return null;
  const failed = key ?? reference;
  try {
    const response = key ? await fetchHostedImage(key) : await fetchAppResource(reference);
    if (!response.ok) return { failed };
    let assetPath = key;
    if (!assetPath) {
      const extension = EXTENSION_BY_TYPE[(response.headers.get('Content-Type') ?? '').split(';')[0].trim().toLowerCase()];
      if (!extension) return { failed };
      assetPath = `offline/${localId}.${extension}`;
    }
    files.push([`${EXPORT_ROOT}/assets/${assetPath}`, new Uint8Array(await response.arrayBuffer())]);
    return { assetPath };
  } catch {
    return { failed };
  }
}

/** Runs the tasks given to it, at most `limit` at a time, in the order given. */
function createLimiter(limit: number): <T>(task: () => Promise<T>) => Promise<T> {
  let running = 0;
  const waiting: Array<() => void> = [];
  return async (task) => {
    // A finishing task hands its slot straight to the next waiting one.
    if (running >= limit) await new Promise<void>((resolve) => waiting.push(resolve));
    else running += 1;
    try {
      return await task();
    } finally {
      const next = waiting.shift();
      if (next) next();
      else running -= 1;
    }
  };
}

type ArchiveFiles = Array<[path: string, data: Uint8Array]>;

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * DEFLATE-compresses the files into one ZIP without holding up the page:
 * large files go to a few workers at a time, small ones are compressed here
 * between turns. The entries keep the given order.
 */
async function zipArchive(files: ArchiveFiles): Promise<Uint8Array<ArrayBuffer>> {
  // Each file leaves the list as it goes into the archive, so its bytes can
  // be freed once compressed (a worker's input is moved to it).
  const chunks: Uint8Array<ArrayBuffer>[] = [];
  let finish!: () => void;
  let fail!: (error: unknown) => void;
  const ended = new Promise<void>((resolve, reject) => {
    finish = resolve;
    fail = reject;
  });
  ended.catch(() => undefined);
  const zipper = new Zip((error, chunk, final) => {
    if (error) return fail(error);
    chunks.push(chunk as Uint8Array<ArrayBuffer>);
    if (final) finish();
  });
  const running = new Set<Promise<void>>();
  let sinceTurn = 0;
  for (let next = files.shift(); next; next = files.shift()) {
    const [path, data] = next;
    if (data.length < WORKER_FILE_BYTES) {
      const file = new ZipDeflate(path, { level: COMPRESSION_LEVEL });
      zipper.add(file);
      file.push(data, true);
      if (++sinceTurn >= FILES_PER_TURN) {
        sinceTurn = 0;
        await nextTurn();
      }
      continue;
    }
    const file = new AsyncZipDeflate(path, { level: COMPRESSION_LEVEL });
    zipper.add(file);
    const done = new Promise<void>((resolve) => {
      const forward = file.ondata;
      file.ondata = (error, chunk, final) => {
        forward(error, chunk, final);
        if (error || final) resolve();
      };
    });
    running.add(done);
    void done.then(() => running.delete(done));
    file.push(data, true);
    if (running.size >= MAX_RUNNING_WORKERS) await Promise.race(running);
  }
  zipper.end();
  await ended;
  const archive = new Uint8Array(chunks.reduce((size, chunk) => size + chunk.length, 0));
  let offset = 0;
  for (const chunk of chunks.splice(0)) {
    archive.set(chunk, offset);
    offset += chunk.length;
  }
  return archive;
}

/**
 * Builds the archive of the given documents (in that order) and offers it
 * for saving; true when saved, false when the user cancelled the save.
 */
export async function exportDocumentsArchive(
  documents: readonly DocumentSummary[],
  folders: readonly Folder[] | undefined,
  onProgress: ExportProgress,
): Promise<boolean> {
  const now = new Date();
  const folderById = new Map((folders ?? []).map((folder) => [folder.folderId, folder]));
  const pathFor = createPathAllocator();
  const files: ArchiveFiles = [];
  const images = new Map<string, Promise<StoredImage | null>>();
  const imageSlots = createLimiter(IMAGE_CONCURRENCY);
  const encoder = new TextEncoder();
  const total = documents.length;
  onProgress(0, total);

  // Loading and image fetching overlap; names are then given in the list's
  // order, so the first of two equal titles keeps the plain name.
  let done = 0;
  const loaded = await runWithConcurrency(documents, LOADING_CONCURRENCY, async (summary) => {
    const { document } = await getDocument(summary.docId);
    const stored = new Map<string, StoredImage | null>();
    for (const reference of extractImageReferences(document.content)) {
      const identity = parseHostedImagePath(reference, getImageHostOrigin()) ?? parseLocalImageSource(reference) ?? reference;
      let storing = images.get(identity);
      if (!storing) {
        storing = imageSlots(() => storeImage(files, reference));
        images.set(identity, storing);
      }
      stored.set(reference, await storing);
    }
    onProgress(++done, total);
    return { document, folderId: document.folderId ?? summary.folderId, stored };
  });
  for (const { document, folderId, stored } of loaded) {
    const directory = folderPathOf(folderId, folderById);
    const path = pathFor(directory.join('/'), document.title);
    const toRoot = '../'.repeat(directory.length);
    const urls = new Map<string, string>();
    for (const [reference, outcome] of stored) {
      if (outcome && 'assetPath' in outcome) urls.set(reference, `${toRoot}assets/${outcome.assetPath}`);
    }
    files.push([`${EXPORT_ROOT}/${path}`, encoder.encode(rewriteImageReferences(document.content, urls))]);
  }

  const outcomes = await Promise.all(images.values());
  const manifest: MarkdownExportManifest = {
    format: EXPORT_MANIFEST_FORMAT,
    version: 1,
    generatedAt: now.toISOString(),
    documents: documents.length,
    images: outcomes.filter((outcome) => outcome && 'assetPath' in outcome).length,
    failedImages: outcomes.flatMap((outcome) => (outcome && 'failed' in outcome ? [outcome.failed] : [])),
  };
  files.push([`${EXPORT_ROOT}/manifest.json`, encoder.encode(JSON.stringify(manifest, null, 2))]);

  const saved = await saveExportBlob(await zipArchive(files), exportArchiveName(now), 'zip', 'application/zip');
  if (saved) void trackProductEvent('first_export').catch(() => undefined);
  return saved;
}
