import { BlockMath } from '../nodes/blockMath';
import { InlineMath } from '../nodes/inlineMath';
import { blockMathInputRule, inlineMathInputRule } from '../input/mathInputRules';
import { MathView } from './mathView';

export const SurfaceInlineMath = InlineMath.extend({
  addNodeView() {
    return ({ node, view }) => new MathView(node, 'inline', view.dom);
  },
  addInputRules() {
    return [inlineMathInputRule(this.type)];
  },
});

export const SurfaceBlockMath = BlockMath.extend({
  addNodeView() {
    return ({ node, view }) => new MathView(node, 'block', view.dom);
  },
  addInputRules() {
    return [blockMathInputRule(this.type)];
  },
});
