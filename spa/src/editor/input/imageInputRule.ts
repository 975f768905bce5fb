import { InputRule } from '@tiptap/core';
import type { NodeType } from '@tiptap/pm/model';
import { isAllowedImageSource } from '../addresses';

/**
 * Image Markdown just closed with ")" at line start or after a space. The title
 * may hold spaces, and its quotes may already have been curled while typing.
 */
export const IMAGE_MARKDOWN_TYPED = /(?:^|\s)(!\[([^\]]*)\]\((\S+?)(?:\s+["\u201c]([^"\u201c\u201d]*)["\u201d])?\))$/;

/** Typed image Markdown becomes an image block; sources a document may not hold are refused. */
export function imageInputRule(type: NodeType): InputRule {
  return new InputRule({
    find: IMAGE_MARKDOWN_TYPED,
    handler: ({ state, range, match }) => {
      const [whole, markdown, alt, src, title] = match;
      if (!isAllowedImageSource(src)) return null;
      const start = range.from + whole.length - markdown.length;
      state.tr.replaceWith(start, range.to, type.create({ src, alt, title: title ?? null }));
    },
  });
}
