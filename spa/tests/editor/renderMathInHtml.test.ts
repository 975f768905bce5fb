import { describe, expect, it } from 'vitest';
import { renderMathInHtml } from '../../src/editor/math/renderMath';

describe('renderMathInHtml', () => {
  it('renders both kinds, drops blank formulas and keeps other markup', () => {
    const html =
      '<p>a <span data-type="inline-math" data-latex="x^2"></span> b <span data-type="inline-math" data-latex="  "></span></p>' +
      '<div data-type="block-math" data-latex="\\frac{1}{2}"></div><div data-type="block-math"></div>';
    const out = renderMathInHtml(html);
    const root = document.createElement('div');
    root.innerHTML = out;
    expect(root.querySelectorAll('[data-type="inline-math"] .katex')).toHaveLength(1);
    expect(root.querySelectorAll('[data-type="block-math"] .katex-display')).toHaveLength(1);
    expect(root.querySelectorAll('[data-type]')).toHaveLength(2);
    expect(root.querySelector('p')!.textContent).toMatch(/^a .* b $/);
  });

  it('shows a bad formula as KaTeX error text, not an exception', () => {
    const out = renderMathInHtml('<span data-type="inline-math" data-latex="\\frac{"></span>');
    expect(out).toContain('katex-error');
  });

  it('never lets KaTeX emit links or raw HTML from a formula', () => {
    const out = renderMathInHtml('<span data-type="inline-math" data-latex="\\href{javascript:alert(1)}{x}\\htmlClass{evil}{y}"></span>');
    const root = document.createElement('div');
    root.innerHTML = out;
    expect(root.querySelector('a, [href]')).toBeNull();
    expect(root.querySelector('.evil')).toBeNull();
  });
});
