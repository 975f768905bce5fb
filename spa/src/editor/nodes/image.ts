import { Image as BaseImage } from '@tiptap/extension-image';
import { isAllowedImageSource, isAllowedLinkAddress } from '../addresses';
import type { MarkdownWriteContext } from '../markdown/types';

/** A quoted title for link and image Markdown. */
export function quotedTitle(title: unknown): string {
  if (typeof title !== 'string' || title === '') return '';
  // A backslash right before a quote or at the end would swallow the closing quote.
  const escaped = title.replace(/\\(?=["\\]|$)/g, '\\\\').replace(/"/g, '\\"');
  return ` "${escaped}"`;
}

/**
 * A link or image destination. One holding spaces or line breaks is only read back as a
 * destination between angle brackets.
 */
export function writeDestination(url: string, escapeQuotes: boolean): string {
  let escaped = url
    .replace(/&(?=#?[A-Za-z0-9]+;)/g, '\\&')
    .replace(/[()]/g, (bracket) => `\\${bracket}`);
  if (escapeQuotes) escaped = escaped.replace(/"/g, '\\"');
  if (!/[\s<>]/.test(url)) return escaped;
  return `<${escaped.replace(/[\r\n]+/g, ' ').replace(/[<>]/g, (bracket) => `\\${bracket}`)}>`;
}

export function writeImage(attrs: Record<string, unknown>, context: MarkdownWriteContext): string {
  const alt = typeof attrs.alt === 'string' ? context.escapeBackslashes(attrs.alt) : '';
  const src = typeof attrs.src === 'string' ? writeDestination(attrs.src, false) : '';
  const image = `![${alt}](${src}${quotedTitle(attrs.title)})`;
  const href = attrs.linkHref;
  if (typeof href !== 'string' || !isAllowedLinkAddress(href)) return image;
  return `[${image}](${writeDestination(href, true)}${quotedTitle(attrs.linkTitle)})`;
}

/** The link that wraps exactly this image and nothing else, if any (a badge: "[![…](…)](…)"). */
export function wrappingLink(image: Element): Element | null {
  const parent = image.parentElement;
  if (!parent || parent.tagName.toLowerCase() !== 'a') return null;
  for (const child of Array.from(parent.childNodes)) {
    if (child !== image && !(child.nodeType === 3 && (child.nodeValue ?? '').trim() === '')) return null;
  }
  return parent;
}

function linkOf(image: HTMLElement): Element | null {
  const link = wrappingLink(image);
  return link && isAllowedLinkAddress(link.getAttribute('href')) && link.hasAttribute('href') ? link : null;
}

export const Image = BaseImage.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      src: {
        default: null,
        parseHTML: (element) => element.getAttribute('src')?.trim() ?? null,
      },
      // An image block cannot carry the link mark, so a link around it is kept here.
      linkHref: {
        default: null,
        parseHTML: (element) => linkOf(element)?.getAttribute('href') ?? null,
        rendered: false,
      },
      linkTitle: {
        default: null,
        parseHTML: (element) => linkOf(element)?.getAttribute('title') || null,
        rendered: false,
      },
    };
  },

  parseHTML() {
    // Loaded and pasted images alike: script, file and data sources never enter a document.
    return [{ tag: 'img[src]', getAttrs: (element) => (isAllowedImageSource(element.getAttribute('src')) ? null : false) }];
  },

  renderHTML({ node, HTMLAttributes }) {
    const image: [string, Record<string, unknown>] = ['img', HTMLAttributes];
    const href = node.attrs.linkHref;
    if (typeof href !== 'string' || !isAllowedLinkAddress(href)) return image;
    const title = typeof node.attrs.linkTitle === 'string' ? node.attrs.linkTitle : null;
    return ['a', { href, title, target: '_blank', rel: 'noopener noreferrer nofollow' }, image];
  },

  toMarkdown: {
    block: (node, context) => writeImage(node.attrs, context),
  },
}).configure({ inline: false, allowBase64: false });
