import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { renderLatex, type MathKind, type MathOutput } from '../math/renderMath';
import { drawWhenNearScreen, forgetDraw } from './nearScreen';

/** A formula whose KaTeX drawing waits until it comes near the screen; it shows its source meanwhile. */
const PENDING_CLASS = 'vt-math-pending';

function drawFormula(element: HTMLElement, latex: string, kind: MathKind, output?: MathOutput): void {
  element.classList.remove(PENDING_CLASS);
  try {
    element.innerHTML = renderLatex(latex, kind, true, output);
    element.classList.remove('vt-math-error');
    element.removeAttribute('title');
  } catch (error) {
    element.textContent = latex;
    element.classList.add('vt-math-error');
    element.title = error instanceof Error ? error.message : String(error);
  }
}

/** Draws every formula still waiting under `root`: a copy for printing shows them all. */
export function drawPendingFormulas(root: ParentNode, output?: MathOutput): void {
  for (const element of Array.from(root.querySelectorAll<HTMLElement>(`.${PENDING_CLASS}`))) {
    drawFormula(element, element.dataset.latex ?? '', element.dataset.type === 'block-math' ? 'block' : 'inline', output);
  }
}

/**
 * A formula rendered in place; one that does not render shows its source,
 * marked as an error. KaTeX's markup is large and a long document holds
 * thousands of formulas, so each is drawn once it comes near the screen.
 */
export class MathView implements NodeView {
  readonly dom: HTMLElement;
  private latex: string | null = null;
  private drawn = false;

  constructor(
    private node: ProseMirrorNode,
    private readonly kind: MathKind,
    private readonly within: Element,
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
    if (this.drawn) {
      drawFormula(this.dom, latex, this.kind);
      return;
    }
    this.dom.textContent = latex;
    this.dom.classList.add(PENDING_CLASS);
    drawWhenNearScreen(this.dom, this.within, () => {
      this.drawn = true;
      drawFormula(this.dom, this.latex ?? '', this.kind);
    });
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

  destroy(): void {
    forgetDraw(this.dom);
  }
}
