// The forms in which a document refers to an image, and the pure rules that
// recognise and rewrite them. Nothing here touches the network or storage.

export const LOCAL_IMAGE_PREFIX = 'vantrel-local-image://';
export const LOCAL_IMAGE_ID_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** Owner, hash and extension of an object key, without anchors so other patterns can embed it. */
export const IMAGE_OBJECT_KEY_SOURCE = 'u/[A-Za-z0-9_-]{1,128}/[0-9a-f]{8,64}\\.(?:png|jpg|gif|webp)';
const OBJECT_KEY_PATH = new RegExp(`^/(${IMAGE_OBJECT_KEY_SOURCE})$`);

export const IMAGE_PROXY_PREFIX = '/images/';
export const IMAGE_RETRY_PARAM = '__vantrel_retry';

export function localImageSource(id: string): string {
  if (!LOCAL_IMAGE_ID_PATTERN.test(id)) throw new Error('invalid_local_image_id');
  return LOCAL_IMAGE_PREFIX + id.toLowerCase();
}

export function parseLocalImageSource(source: string | null | undefined): string | null {
  const trimmed = (source ?? '').trim();
  if (!trimmed.startsWith(LOCAL_IMAGE_PREFIX)) return null;
  const id = trimmed.slice(LOCAL_IMAGE_PREFIX.length);
  return LOCAL_IMAGE_ID_PATTERN.test(id) ? id.toLowerCase() : null;
}

export function isLocalImageSource(source: string | null | undefined): boolean {
  return parseLocalImageSource(source) !== null;
}

/** The object key when the whole path is a slash followed by a key. */
export function hostedImagePath(path: string): string | null {
  return OBJECT_KEY_PATH.exec(path)?.[1] ?? null;
}

function parseAbsoluteUrl(source: string): URL | null {
  try {
    return new URL(source);
  } catch {
    return null;
  }
}

function normaliseOrigin(origin: string | null | undefined): string | null {
  if (!origin) return null;
  return parseAbsoluteUrl(origin)?.origin ?? null;
}

export function parseHostedImagePath(source: string | null | undefined, imageHostOrigin?: string | null): string | null {
  const trimmed = (source ?? '').trim();
  if (!trimmed) return null;
  if (trimmed.startsWith(IMAGE_PROXY_PREFIX)) {
    const path = trimmed.split(/[?#]/, 1)[0];
    return hostedImagePath(path.slice('/images'.length));
  }
  const host = normaliseOrigin(imageHostOrigin);
  const url = parseAbsoluteUrl(trimmed);
  if (!host || !url || url.origin !== host) return null;
  return hostedImagePath(url.pathname);
}

export const hostedImageKey = parseHostedImagePath;

function withoutTrailingSlashes(base: string): string {
  return base.replace(/\/+$/, '');
}

/** An image-host URL rewritten to the service's image proxy path. */
export function imageProxyUrl(source: string, base?: string | null, imageHostOrigin?: string | null): string | null {
  const host = normaliseOrigin(imageHostOrigin);
  const url = parseAbsoluteUrl(source.trim());
  if (!host || !url || url.origin !== host || !hostedImagePath(url.pathname)) return null;
  const path = `/images${url.pathname}${url.search}${url.hash}`;
  return base ? withoutTrailingSlashes(base) + path : path;
}

export function toImageProxyPath(source: string, base?: string | null, imageHostOrigin?: string | null): string {
  return imageProxyUrl(source, base, imageHostOrigin) ?? source;
}

export function withImageRetry(url: string, count: number): string {
  const hashAt = url.indexOf('#');
  const beforeHash = hashAt === -1 ? url : url.slice(0, hashAt);
  const hash = hashAt === -1 ? '' : url.slice(hashAt);
  const separator = beforeHash.includes('?') ? '&' : '?';
  return `${beforeHash}${separator}${IMAGE_RETRY_PARAM}=${count}${hash}`;
}

function isDataOrBlob(source: string): boolean {
  return /^(?:data|blob):/i.test(source.trim());
}

/**
 * How an image element loads a source: image-host URLs and proxy paths go
 * through the service origin given as base (the shell's pages are not served
 * from it), and retries defeat caches with a counter.
 */
export function imageDisplaySource(
  source: string,
  retryCount: number,
  base?: string | null,
  imageHostOrigin?: string | null,
): string {
  if (isDataOrBlob(source)) return source;
  let display = toImageProxyPath(source, base, imageHostOrigin);
  if (base && display.startsWith(IMAGE_PROXY_PREFIX)) display = withoutTrailingSlashes(base) + display;
  return retryCount > 0 ? withImageRetry(display, retryCount) : display;
}

export function isExternalUrl(source: string): boolean {
  return /^(?:https?:|\/\/|\\\\)/i.test(source.trim());
}

export function replaceLocalImageSources(text: string, pairs: ReadonlyArray<readonly [string, string]>): string {
  let result = text;
  for (const [source, url] of pairs) {
    if (!url || !isLocalImageSource(source)) continue;
    result = result.split(source).join(url);
  }
  return result;
}
