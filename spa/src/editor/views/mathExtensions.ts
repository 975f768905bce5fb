import { BlockMath } from '../nodes/blockMath';
import { InlineMath } from '../nodes/inlineMath';
import { blockMathInputRule, inlineMathInputRule } from '../input/mathInputRules';
import { MathView } from './mathView';

export const SurfaceInlineMath = InlineMath.extend({
  addNodeView() {
    return ({ node }) => new MathView(node, 'inline');
  },
  addInputRules() {
    return [inlineMathInputRule(this.type)];
  },
});

export const SurfaceBlockMath = BlockMath.extend({
  addNodeView() {
    return ({ node }) => new MathView(node, 'block');
  },
  addInputRules() {
    return [blockMathInputRule(this.type)];
  },
});
