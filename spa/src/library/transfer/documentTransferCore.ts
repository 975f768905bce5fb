// Rules shared by the ways documents and their images move in and out of the
// library.

const MARKDOWN_IMAGE = /!\[[^\]]*\]\(\s*(<[^>]*>|[^\s)]+)/g;
const HTML_IMAGE_SOURCE = /<img\b[^>]*?\ssrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/gi;

function stripAngleBrackets(target: string): string {
  return target.startsWith('<') && target.endsWith('>') ? target.slice(1, -1).trim() : target;
}

export const IMPORT_MAX_FILES = 1000;
export const IMPORT_MAX_TOTAL_BYTES = 250 * 1024 * 1024;
export const IMPORT_MARKDOWN_MAX_BYTES = 1024 * 1024;
export const IMPORT_IMAGE_MAX_BYTES = 50 * 1024 * 1024;
export const IMPORT_FILE_ACCEPT = '.md,.zip,image/png,image/jpeg,image/gif,image/webp';

const IMAGE_TYPE_BY_EXTENSION: Readonly<Record<string, string>> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
};

/** A failure of the import's own rules: a reason, and the file it concerns when there is one. */
export class ImportValidationError extends Error {
  readonly reason: string;
  readonly filename?: string;

  constructor(reason: string, filename?: string) {
    super(filename === undefined ? reason : `${reason}:${filename}`);
    this.name = 'ImportValidationError';
    this.reason = reason;
    if (filename !== undefined) this.filename = filename;
  }
}

/**
 * A path inside an import, "/"-separated and relative, or null when it is
 * absolute, empty, carries a NUL or climbs above its root.
 */
export function normalizeImportPath(path: string): string | null {
  let text = path.replace(/\\/g, '/');
  if (text.startsWith('./')) text = text.slice(2);
  if (text === '' || text.startsWith('/') || text.includes('\0')) return null;
  const segments: string[] = [];
  for (const segment of text.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') {
      if (segments.length === 0) return null;
      segments.pop();
    } else {
      segments.push(segment);
    }
  }
  return segments.length === 0 ? null : segments.join('/');
}

export function parentPath(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? '' : path.slice(0, slash);
}

export function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The letters and digits after the last dot, lower-cased; empty when there are none. */
export function fileExtension(path: string): string {
  return /\.([\p{L}\p{N}]+)$/u.exec(baseName(path))?.[1].toLowerCase() ?? '';
}

export function truncateCodePoints(text: string, count: number): string {
  return Array.from(text).slice(0, count).join('');
}

/** A name made from a path, without the control characters a title or folder name must not carry. */
export function withoutControlCharacters(text: string): string {
  return text.replace(/\p{Cc}/gu, '');
}

export type ImportEntryKind = 'manifest' | 'markdown' | 'archive' | 'image' | 'none';

export function importEntryKind(name: string): ImportEntryKind {
  if (baseName(name).toLowerCase() === 'manifest.json') return 'manifest';
  const extension = fileExtension(name);
  if (extension === 'md') return 'markdown';
  if (extension === 'zip') return 'archive';
  return IMAGE_TYPE_BY_EXTENSION[extension] ? 'image' : 'none';
}

/** The image type of a file name by its extension, or null. */
export function importImageType(name: string): string | null {
  return IMAGE_TYPE_BY_EXTENSION[fileExtension(name)] ?? null;
}

/** The size limit of one Markdown file or image of an import. */
export function checkImportEntrySize(name: string, size: number): void {
  const kind = importEntryKind(name);
  if (kind === 'markdown' && size > IMPORT_MARKDOWN_MAX_BYTES) throw new ImportValidationError('document_too_large', baseName(name));
  if (kind === 'image' && size > IMPORT_IMAGE_MAX_BYTES) throw new ImportValidationError('image_too_large', baseName(name));
}

/**
 * The path an image reference of a Markdown file names inside the import, or
 * null for an empty reference, a URL, a fragment, a bad escape or a path that
 * climbs above the root.
 */
export function resolveImageReference(markdownPath: string, reference: string): string | null {
  const target = stripAngleBrackets(reference.trim());
  if (target === '' || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(target) || target.startsWith('//') || target.startsWith('#')) return null;
  const path = target.split(/[?#]/, 1)[0];
  let decoded: string;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    return null;
  }
  const directory = parentPath(markdownPath);
  return normalizeImportPath(directory === '' ? decoded : `${directory}/${decoded}`);
}

/**
 * The targets of the Markdown images and HTML img tags of a text: trimmed,
 * without angle brackets, each once, in order of first appearance.
 */
export function extractImageReferences(markdown: string): string[] {
  const found: Array<{ at: number; target: string }> = [];
  for (const match of markdown.matchAll(MARKDOWN_IMAGE)) {
    found.push({ at: match.index, target: stripAngleBrackets(match[1].trim()) });
  }
  for (const match of markdown.matchAll(HTML_IMAGE_SOURCE)) {
    found.push({ at: match.index, target: (match[1] ?? match[2] ?? match[3]).trim() });
  }
  found.sort((a, b) => a.at - b.at);
  const unique = new Set<string>();
  for (const { target } of found) if (target !== '') unique.add(target);
  return [...unique];
}

/**
 * The text with the targets of its Markdown images and HTML img tags replaced
 * where the trimmed target is in the map. A Markdown target in angle brackets
 * keeps them; an img source is written in double quotes.
 */
export function rewriteImageReferences(markdown: string, urls: ReadonlyMap<string, string>): string {
  if (urls.size === 0) return markdown;
  const withMarkdown = markdown.replace(MARKDOWN_IMAGE, (whole: string, target: string) => {
    const trimmed = target.trim();
    const bracketed = trimmed.startsWith('<') && trimmed.endsWith('>');
    const url = urls.get(bracketed ? trimmed.slice(1, -1).trim() : trimmed);
    if (url === undefined) return whole;
    return whole.slice(0, whole.length - target.length) + (bracketed ? `<${url}>` : url);
  });
  return withMarkdown.replace(HTML_IMAGE_SOURCE, (whole: string, double?: string, single?: string, bare?: string) => {
    const target = double ?? single ?? bare ?? '';
    const url = urls.get(target.trim());
    if (url === undefined) return whole;
    const written = double !== undefined ? `"${double}"` : single !== undefined ? `'${single}'` : target;
    return `${whole.slice(0, whole.length - written.length)}"${url.replace(/"/g, '&quot;')}"`;
  });
}

/**
 * Runs the worker over the items, at most `limit` at a time, taking items in
 * order. After the first failure no new item starts; the running ones finish
 * and that first failure is raised.
 */
export async function runWithConcurrency<T, R>(
  items: readonly T[],
  limit: number,
  worker: (item: T, index: number) => Promise<R>,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  let failed = false;
  let firstFailure: unknown;
  const lane = async () => {
    while (!failed && next < items.length) {
      const index = next++;
      try {
        results[index] = await worker(items[index], index);
      } catch (failure) {
        if (!failed) {
          failed = true;
          firstFailure = failure;
        }
      }
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(limit, items.length)) }, lane));
  if (failed) throw firstFailure;
  return results;
}
