// Images inside exports. Local images (held on this computer or served by
// the app) travel inside the file; hosted images keep their address.

/** Reads an image source as the app would (local store, proxy, network). */
export type ImageReader = (source: string) => Promise<Response>;

export type SniffedImageType = 'png' | 'jpeg' | 'gif' | 'webp' | 'bmp';

const MIME: Record<SniffedImageType, string> = {
  png: 'image/png',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
  bmp: 'image/bmp',
};

export function imageMimeType(type: SniffedImageType): string {
  return MIME[type];
}

/** The image type from the first bytes; null for anything else (SVG included). */
export function sniffImageType(bytes: Uint8Array): SniffedImageType | null {
  const starts = (...prefix: number[]) => prefix.every((byte, i) => bytes[i] === byte);
  if (starts(137, 80, 78, 71)) return 'png';
  if (starts(255, 216, 255)) return 'jpeg';
  if (starts(71, 73, 70, 56)) return 'gif';
  if (starts(82, 73, 70, 70) && bytes[8] === 87 && bytes[9] === 69 && bytes[10] === 66 && bytes[11] === 80) return 'webp';
  if (starts(66, 77)) return 'bmp';
  return null;
}

export function isHostedImageSource(source: string): boolean {
  return /^https?:\/\//i.test(source.trim());
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

/** The image's bytes and type, or null when it cannot be read or is no known image. */
export async function readImage(
  read: ImageReader,
  source: string,
): Promise<{ bytes: Uint8Array; type: SniffedImageType | null } | null> {
  if (!source) return null;
  try {
    const response = await read(source);
    if (!response.ok) return null;
    const bytes = new Uint8Array(await response.arrayBuffer());
    return { bytes, type: sniffImageType(bytes) };
  } catch {
    return null;
  }
}

const INLINED_TYPES: readonly SniffedImageType[] = ['png', 'jpeg', 'gif', 'webp'];

/**
 * Replaces the address of every local image under root by a data URL of its
 * bytes (PNG, JPEG, GIF, WebP), so the exported file needs nothing from this
 * computer. Hosted images and unreadable ones keep their address.
 */
export async function inlineLocalImages(root: ParentNode, read: ImageReader): Promise<void> {
  for (const image of Array.from(root.querySelectorAll('img'))) {
    const source = image.getAttribute('src') ?? '';
    if (!source || isHostedImageSource(source) || /^data:/i.test(source)) continue;
    const found = await readImage(read, source);
    if (!found?.type || !INLINED_TYPES.includes(found.type)) continue;
    image.setAttribute('src', `data:${imageMimeType(found.type)};base64,${bytesToBase64(found.bytes)}`);
  }
}
