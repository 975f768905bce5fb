import { Image as BaseImage } from '@tiptap/extension-image';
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
  return `![${alt}](${src}${quotedTitle(attrs.title)})`;
}

export const Image = BaseImage.extend({
  toMarkdown: {
    block: (node, context) => writeImage(node.attrs, context),
  },
}).configure({ inline: false, allowBase64: false });
