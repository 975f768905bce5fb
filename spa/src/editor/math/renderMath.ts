import katex from 'katex';

export type MathKind = 'inline' | 'block';

/** KaTeX's own boxes, with or without their hidden MathML copy for assistive technology. */
export type MathOutput = 'htmlAndMathml' | 'html';

/**
 * KaTeX's HTML for a formula. `trust` stays off so a formula cannot add links,
 * classes or styles; `throwOnError` false draws errors inline instead.
 */
export function renderLatex(latex: string, kind: MathKind, throwOnError = false, output: MathOutput = 'htmlAndMathml'): string {
  return katex.renderToString(latex, { displayMode: kind === 'block', throwOnError, trust: false, output });
}

const escapeText = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/**
 * The HTML a math element holds once drawn, for exports: KaTeX's, or the
 * formula's source as text when KaTeX refuses it; null for a blank formula,
 * which is left out.
 */
export function formulaHtml(latex: string, kind: MathKind): string | null {
  if (!latex.trim()) return null;
  try {
    return renderLatex(latex, kind);
  } catch {
    return escapeText(kind === 'block' ? `$$${latex}$$` : `$${latex}$`);
  }
}

function renderElements(root: ParentNode, kind: MathKind): void {
  for (const element of Array.from(root.querySelectorAll<HTMLElement>(`[data-type="${kind}-math"]`))) {
    const html = formulaHtml(element.getAttribute('data-latex') ?? '', kind);
    if (html === null) element.remove();
    else element.innerHTML = html;
  }
}

/** Renders every math element under root in place; used where the editor's views are not running (exports). */
export function renderMathIn(root: ParentNode): void {
  renderElements(root, 'block');
  renderElements(root, 'inline');
}

/** Renders every math element of an HTML text. */
export function renderMathInHtml(html: string): string {
  // A template's content belongs to an inert document: nothing in the given HTML loads or runs.
  const template = document.createElement('template');
  template.innerHTML = html;
  renderMathIn(template.content);
  return template.innerHTML;
}
