// The surface's look travels with it: KaTeX's fonts and layout, and the editor's base style sheet.
import 'katex/dist/katex.min.css';
import './themes/editorBase.css';
import type { EditorSurfaceServices } from './services/editorServices';
import { createSurfaceCodeBlock } from './views/codeBlockExtension';
import { createSurfaceImage } from './views/imageExtension';
import { SurfaceBlockMath, SurfaceInlineMath } from './views/mathExtensions';
import { InlineCodeBacktick } from './input/inlineCodeBacktick';
import { MathSafeTypography } from './input/mathSafeTypography';
import { TaskItemInBulletList } from './input/taskItemInBulletList';

/** The interactive parts of the writing surface: node views, input rules and keys. */
export function createSurfaceExtensions(services: EditorSurfaceServices) {
  return {
    codeBlock: createSurfaceCodeBlock(services.texts),
    image: createSurfaceImage(services),
    inlineMath: SurfaceInlineMath,
    blockMath: SurfaceBlockMath,
    inlineCodeBacktick: InlineCodeBacktick,
    taskItemInBulletList: TaskItemInBulletList,
    typography: MathSafeTypography,
  };
}
