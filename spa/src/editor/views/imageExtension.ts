import { imageInputRule } from '../input/imageInputRule';
import { Image } from '../nodes/image';
import type { EditorSurfaceServices } from '../services/editorServices';
import { ImageView } from './imageView';

export function createSurfaceImage(services: EditorSurfaceServices) {
  return Image.extend({
    addNodeView() {
      return ({ node, editor, getPos }) => new ImageView(node, editor, getPos, services);
    },
    addInputRules() {
      return [imageInputRule(this.type)];
    },
  });
}
