import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { renderLatex, type MathKind } from '../math/renderMath';

/** A formula rendered in place; one that does not render shows its source, marked as an error. */
export class MathView implements NodeView {
  readonly dom: HTMLElement;
  private latex: string | null = null;

  constructor(
    private node: ProseMirrorNode,
    private readonly kind: MathKind,
  ) {
    this.dom = document.createElement(kind === 'block' ? 'div' : 'span');
    this.dom.dataset.type = `${kind}-math`;
    this.dom.className = kind === 'block' ? 'vt-math vt-math-block' : 'vt-math vt-math-inline';
    this.dom.contentEditable = 'false';
    this.render();
  }

  private render(): void {
    const latex = String(this.node.attrs.latex ?? '');
    if (latex === this.latex) return;
    this.latex = latex;
    this.dom.dataset.latex = latex;
    try {
      this.dom.innerHTML = renderLatex(latex, this.kind, true);
      this.dom.classList.remove('vt-math-error');
      this.dom.removeAttribute('title');
    } catch (error) {
      this.dom.textContent = latex;
      this.dom.classList.add('vt-math-error');
      this.dom.title = error instanceof Error ? error.message : String(error);
    }
  }

  update(node: ProseMirrorNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.render();
    return true;
  }

  ignoreMutation(): boolean {
    return true;
  }
}
