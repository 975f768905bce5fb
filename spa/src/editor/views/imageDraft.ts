export interface ImageDraftAttributes {
  alt: string | null;
  src: string | null;
  title: string | null;
}

/** The Markdown shown for editing, built from the attributes as they are (no escaping). */
export function imageDraftFrom(attrs: ImageDraftAttributes): string {
  const title = attrs.title ? ` "${attrs.title}"` : '';
  return `![${attrs.alt ?? ''}](${attrs.src ?? ''}${title})`;
}

const DRAFT = /^!\[([^\]]*)\]\( *(\S+?)(?: +"(.*)")? *\)$/s;

/** The attributes a committed draft sets, or null when the draft is not image Markdown. */
export function parseImageDraft(draft: string): ImageDraftAttributes | null {
  const match = DRAFT.exec(draft.trim());
  if (!match) return null;
  return { alt: match[1], src: match[2], title: match[3] ?? null };
}
