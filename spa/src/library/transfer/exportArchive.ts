// "Export all": every document of the library as a Markdown file in its
// folder, with the images it refers to, packed into one ZIP that the import
// reads back.
import { openExportStream } from '../../export/exportStream';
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
import { ArchiveWriter } from './archiveWriter';
import { extractImageReferences, rewriteImageReferences, runWithConcurrency } from './documentTransferCore';

export const EXPORT_ROOT = 'Vantrel Export';
export const EXPORT_MANIFEST_FORMAT = 'vantrel-markdown-export';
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

/** The image's bytes and place among the assets, or the reason it is left out (null: not an image this export stores). */
async function fetchImage(reference: string): Promise<{ assetPath: string; bytes: Uint8Array } | { failed: string } | null> {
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
    return { assetPath, bytes: new Uint8Array(await response.arrayBuffer()) };
  } catch {
    return { failed };
  }
}

/** Fetches an image and writes it into the archive; a failed fetch leaves it out, a failed write fails the export. */
async function storeImage(archive: ArchiveWriter, reference: string): Promise<StoredImage | null> {
  const fetched = await fetchImage(reference);
  if (!fetched || 'failed' in fetched) return fetched;
  await archive.add(`${EXPORT_ROOT}/assets/${fetched.assetPath}`, fetched.bytes);
  return { assetPath: fetched.assetPath };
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

/**
 * Builds the archive of the given documents (in that order) and saves it
 * while it is made; true when saved, false when the user cancelled the save
 * (in the shell the save dialog comes first, and nothing is built then).
 */
export async function exportDocumentsArchive(
  documents: readonly DocumentSummary[],
  folders: readonly Folder[] | undefined,
  onProgress: ExportProgress,
): Promise<boolean> {
  const now = new Date();
  const stream = await openExportStream(exportArchiveName(now), 'zip', 'application/zip');
  if (!stream) return false;
  let saved: boolean;
  try {
    await writeArchive(new ArchiveWriter(stream), now, documents, folders, onProgress);
    saved = await stream.close();
  } catch (failure) {
    await stream.abort();
    throw failure;
  }
  if (saved) void trackProductEvent('first_export').catch(() => undefined);
  return saved;
}

async function writeArchive(
  archive: ArchiveWriter,
  now: Date,
  documents: readonly DocumentSummary[],
  folders: readonly Folder[] | undefined,
  onProgress: ExportProgress,
): Promise<void> {
  const folderById = new Map((folders ?? []).map((folder) => [folder.folderId, folder]));
  const pathFor = createPathAllocator();
  const images = new Map<string, Promise<StoredImage | null>>();
  const imageSlots = createLimiter(IMAGE_CONCURRENCY);
  const encoder = new TextEncoder();
  const total = documents.length;
  onProgress(0, total);

  // Loading and image fetching overlap, and each image goes into the archive
  // as soon as it is fetched; documents are named afterwards in the list's
  // order, so the first of two equal titles keeps the plain name.
  let done = 0;
  const loaded = await runWithConcurrency(documents, LOADING_CONCURRENCY, async (summary) => {
    const { document } = await getDocument(summary.docId, { cacheImages: false });
    const stored = new Map<string, StoredImage | null>();
    for (const reference of extractImageReferences(document.content)) {
      const identity = parseHostedImagePath(reference, getImageHostOrigin()) ?? parseLocalImageSource(reference) ?? reference;
      let storing = images.get(identity);
      if (!storing) {
        storing = imageSlots(() => storeImage(archive, reference));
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
    await archive.add(`${EXPORT_ROOT}/${path}`, encoder.encode(rewriteImageReferences(document.content, urls)));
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
  await archive.add(`${EXPORT_ROOT}/manifest.json`, encoder.encode(JSON.stringify(manifest, null, 2)));
  await archive.finish();
}
