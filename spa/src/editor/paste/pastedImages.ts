import { IMAGE_OBJECT_KEY_SOURCE } from '../../library/images/imageReference';

const STORED_IMAGE_PATH = new RegExp(`/${IMAGE_OBJECT_KEY_SOURCE}$`);

export function isStoredImagePath(url: string): boolean {
  return STORED_IMAGE_PATH.test(url.split(/[?#]/, 1)[0]);
}

export function isExternalImageUrl(url: string): boolean {
  const trimmed = url.trim();
  return /^https?:\/\/./i.test(trimmed) && !isStoredImagePath(trimmed);
}

const IMG_TAG = /<img\b[^>]*>/gi;
const SRC_ATTRIBUTE = /(\ssrc\s*=\s*)(?:"([^"]*)"|'([^']*)'|([^\s"'>]+))/i;
const NAMED_ENTITIES: Record<string, string> = { amp: '&', quot: '"', apos: "'", lt: '<', gt: '>' };

function decodeAttribute(value: string): string {
  return value.replace(/&(?:#(\d+)|#x([0-9a-f]+)|(amp|quot|apos|lt|gt));/gi, (whole, dec, hex, name) => {
    if (name) return NAMED_ENTITIES[name.toLowerCase()];
    const code = dec ? parseInt(dec, 10) : parseInt(hex, 16);
    return code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

function escapeAttribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function sourceOf(match: RegExpExecArray): string {
  return decodeAttribute(match[2] ?? match[3] ?? match[4] ?? '').trim();
}

export function htmlImageSources(html: string): string[] {
  const sources = new Set<string>();
  for (const [tag] of html.matchAll(IMG_TAG)) {
    const match = SRC_ATTRIBUTE.exec(tag);
    const source = match ? sourceOf(match) : '';
    if (source) sources.add(source);
  }
  return [...sources];
}

export function replaceHtmlImageSources(html: string, mapping: ReadonlyMap<string, string>): string {
  return html.replace(IMG_TAG, (tag) => {
    const match = SRC_ATTRIBUTE.exec(tag);
    if (!match) return tag;
    const replacement = mapping.get(sourceOf(match));
    if (replacement === undefined) return tag;
    const start = match.index;
    return `${tag.slice(0, start)}${match[1]}"${escapeAttribute(replacement)}"${tag.slice(start + match[0].length)}`;
  });
}

function decodeBase64(data: string): Uint8Array | null {
  const compact = data.replace(/\s+/g, '');
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(compact) || compact.length % 4 === 1) return null;
  try {
    return Uint8Array.from(atob(compact), (char) => char.charCodeAt(0));
  } catch {
    return null;
  }
}

function decodePercent(data: string): Uint8Array | null {
  const bytes: number[] = [];
  const encoder = new TextEncoder();
  for (let i = 0; i < data.length; i += 1) {
    if (data[i] === '%') {
      const hex = data.slice(i + 1, i + 3);
      if (!/^[0-9a-fA-F]{2}$/.test(hex)) return null;
      bytes.push(parseInt(hex, 16));
      i += 2;
    } else {
      const codePoint = data.codePointAt(i)!;
      const char = String.fromCodePoint(codePoint);
      bytes.push(...encoder.encode(char));
      i += char.length - 1;
    }
  }
  return Uint8Array.from(bytes);
}

/** A pasted image data URL as a file, or null when it is no decodable, non-empty image. */
export function pastedImageFile(dataUrl: string, index: number): File | null {
  const match = /^data:([^;,]*)((?:;[^;,]*)*),(.*)$/s.exec(dataUrl.trim());
  if (!match) return null;
  const mediaType = match[1].trim().toLowerCase();
  if (!mediaType.startsWith('image/')) return null;
  const isBase64 = match[2].split(';').some((parameter) => parameter.trim().toLowerCase() === 'base64');
  const bytes = isBase64 ? decodeBase64(match[3]) : decodePercent(match[3]);
  if (!bytes || bytes.length === 0) return null;
  const extension = mediaType.slice('image/'.length).replace(/[^a-z0-9]/g, '') || 'png';
  return new File([bytes as BlobPart], `pasted-${index + 1}.${extension}`, { type: mediaType });
}
