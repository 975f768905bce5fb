import { InputRule } from '@tiptap/core';
import { Typography } from '@tiptap/extension-typography';

/**
 * True when the text typed so far in a block leaves a formula open: "$$" at
 * the block start without its closing pair, or an odd number of unescaped
 * single dollars.
 */
export function isInsideOpenMath(textBefore: string): boolean {
  if (textBefore.startsWith('$$') && !/^\$\$[^$]*\$\$/.test(textBefore)) return true;
  let open = false;
  for (let i = 0; i < textBefore.length; i += 1) {
    if (textBefore[i] === '\\') i += 1;
    else if (textBefore[i] === '$') open = !open;
  }
  return open;
}

/**
 * The typographic substitutions, held back while a formula is being typed:
 * "^2", "x", "--" and quotes are TeX there, and "$x^2$" must stay "x^2".
 */
export const MathSafeTypography = Typography.extend({
  addInputRules() {
    return (this.parent?.() ?? []).map(
      (rule) =>
        new InputRule({
          find: rule.find,
          undoable: rule.undoable,
          handler: (props) => {
            const $from = props.state.doc.resolve(props.range.from);
            const before = $from.parent.textBetween(0, $from.parentOffset, undefined, '\ufffc');
            return isInsideOpenMath(before) ? null : rule.handler(props);
          },
        }),
    );
  },
});
