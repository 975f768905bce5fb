import { LOCAL_IMAGE_PREFIX } from '../library/images/imageReference';

/**
 * Which addresses a document may hold. Every way into a document (loading a body, pasting
 * HTML or text, typing Markdown, autolinking, the image source field) checks with these.
 */

/** Schemes a link may use; an address without a scheme is relative and allowed. */
export const LINK_SCHEMES: readonly string[] = ['http', 'https', 'ftp', 'ftps', 'mailto', 'tel', 'callto', 'sms', 'cid', 'xmpp'];

/** Schemes an image source may use: the web, and images the desktop library holds. */
export const IMAGE_SCHEMES: readonly string[] = ['http', 'https', LOCAL_IMAGE_PREFIX.slice(0, LOCAL_IMAGE_PREFIX.indexOf(':'))];

// Browsers skip whitespace and control characters inside a scheme ("java\tscript:").
const IGNORED_IN_SCHEME = /[\u0000-\u0020\u007f-\u009f\u00a0\u1680\u180e\u2000-\u200b\u2028\u2029\u202f\u205f\u3000\ufeff]/g;
const SCHEME = /^([a-z][a-z0-9+.-]*):/i;

/** The address's scheme in lower case, or null for a relative address. */
export function addressScheme(address: string): string | null {
  const match = SCHEME.exec(address.replace(IGNORED_IN_SCHEME, ''));
  return match ? match[1].toLowerCase() : null;
}

export function isAllowedLinkAddress(address: unknown): boolean {
  if (typeof address !== 'string') return false;
  const scheme = addressScheme(address);
  return scheme === null || LINK_SCHEMES.includes(scheme);
}

export function isAllowedImageSource(source: unknown): boolean {
  if (typeof source !== 'string') return false;
  const scheme = addressScheme(source.trim());
  return scheme === null || IMAGE_SCHEMES.includes(scheme);
}
