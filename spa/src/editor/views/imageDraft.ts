import { isAllowedImageSource, isAllowedLinkAddress } from '../addresses';

export interface ImageDraftAttributes {
  alt: string | null;
  src: string | null;
  title: string | null;
  /** The link around the image, shown as "[![…](…)](href)". */
  linkHref?: string | null;
  linkTitle?: string | null;
}

const titled = (title: string | null | undefined) => (title ? ` "${title}"` : '');

/** The Markdown shown for editing, built from the attributes as they are (no escaping). */
export function imageDraftFrom(attrs: ImageDraftAttributes): string {
  const image = `![${attrs.alt ?? ''}](${attrs.src ?? ''}${titled(attrs.title)})`;
  return attrs.linkHref ? `[${image}](${attrs.linkHref}${titled(attrs.linkTitle)})` : image;
}

/** Where the alt text starts in a draft. */
export function draftAltOffset(draft: string): number {
  return draft.indexOf('![') + 2;
}

const IMAGE = /^!\[([^\]]*)\]\( *(\S+?)(?: +"(.*)")? *\)$/s;
const LINKED = /^\[(.*)\]\( *(\S+?)(?: +"(.*)")? *\)$/s;

/**
 * The attributes a committed draft sets, or null when the draft is not image Markdown or
 * names a source or link address that a document may not hold. A draft without the link
 * form removes the image's link.
 */
export function parseImageDraft(draft: string): ImageDraftAttributes | null {
  const trimmed = draft.trim();
  const linked = trimmed.startsWith('[') ? LINKED.exec(trimmed) : null;
  const image = IMAGE.exec(linked ? linked[1].trim() : trimmed);
  if (!image || !isAllowedImageSource(image[2])) return null;
  if (linked && !isAllowedLinkAddress(linked[2])) return null;
  return { alt: image[1], src: image[2], title: image[3] ?? null, linkHref: linked?.[2] ?? null, linkTitle: linked?.[3] ?? null };
}
