import { Link as BaseLink } from '@tiptap/extension-link';
import type { Mark } from '@tiptap/pm/model';
import { isAllowedLinkAddress } from '../addresses';
import { quotedTitle, writeDestination } from '../nodes/image';
import type { MarkRunContent } from '../markdown/types';

// What CommonMark reads between "<" and ">" as an autolink.
const AUTOLINK = /^[a-zA-Z][a-zA-Z0-9+.-]{1,31}:[^<>\x00-\x20]*$/;
const HAS_SCHEME = /^[A-Za-z0-9_]+:/;

export function writeLink(mark: Mark, content: MarkRunContent): string {
  const href = String(mark.attrs.href ?? '');
  const title = mark.attrs.title;
  if (!title && content.plainText && content.text === href && HAS_SCHEME.test(href) && AUTOLINK.test(href)) {
    return `<${href}>`;
  }
  return `[${content.markdown}](${writeDestination(href, true)}${quotedTitle(title)})`;
}

export const Link = BaseLink.extend({
  // A pasted link's class attribute would style the page with its own utility classes.
  addAttributes() {
    const attributes: Record<string, unknown> = { ...this.parent?.() };
    delete attributes.class;
    return attributes;
  },
  toMarkdown: { kind: 'wrap', wrap: writeLink },
}).configure({
  // One check for typed, pasted, loaded and automatically detected links.
  isAllowedUri: (url) => isAllowedLinkAddress(url),
  shouldAutoLink: (url) => isAllowedLinkAddress(url),
});
