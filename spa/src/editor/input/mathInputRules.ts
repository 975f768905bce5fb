import { InputRule } from '@tiptap/core';
import type { NodeType } from '@tiptap/pm/model';

/**
 * "$…$" just closed at the cursor, not after a dollar or a backslash. The content
 * must read back as math: not blank, no whitespace at either end, no dollars or
 * line breaks, so prices such as "$5 and $" stay text.
 */
export const INLINE_MATH_TYPED = /(?<![$\\])\$([^\s$](?:[^$\n]*[^\s$])?)\$$/;

/** A whole text block "$$…$$" with non-blank content and no dollars inside. */
export const BLOCK_MATH_TYPED = /^\$\$([^$]*[^\s$][^$]*)\$\$$/;

export function inlineMathInputRule(type: NodeType): InputRule {
  return new InputRule({
    find: INLINE_MATH_TYPED,
    handler: ({ state, range, match }) => {
      state.tr.replaceWith(range.from, range.to, type.create({ latex: match[1] }));
    },
  });
}

export function blockMathInputRule(type: NodeType): InputRule {
  return new InputRule({
    find: BLOCK_MATH_TYPED,
    handler: ({ state, range, match }) => {
      const $from = state.doc.resolve(range.from);
      // Only when the formula is the block's whole text: nothing before it or after the cursor.
      if ($from.parentOffset !== 0 || range.to !== $from.end() || !$from.parent.isTextblock) return null;
      const depth = $from.depth;
      const index = $from.index(depth - 1);
      if (!$from.node(depth - 1).canReplaceWith(index, index + 1, type)) return null;
      state.tr.replaceWith($from.before(depth), $from.after(depth), type.create({ latex: match[1].trim() }));
    },
  });
}
