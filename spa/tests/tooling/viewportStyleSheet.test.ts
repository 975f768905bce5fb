import { describe, expect, it } from 'vitest';
import { splitViewportMediaRules } from '../../tooling/viewportStyleSheet';

describe('splitViewportMediaRules', () => {
  it('lifts viewport-size media rules out of their layers, in order, and keeps everything else in place', () => {
    const css =
      '@layer base,utilities;' +
      '@layer base{html{color:red}@media (prefers-reduced-motion:reduce){*{animation:none}}}' +
      '@layer utilities{.flex{display:flex}@media(min-width:40rem){.sm\\:flex{display:flex}}@media (hover:hover){.hover\\:x:hover{color:blue}}' +
      '@supports (display:grid){@media (width>=64rem){.lg\\:grid{display:grid}}}@media print and (orientation:landscape){.p{margin:0}}}' +
      '@media(min-width:64rem){html.lock{overflow:hidden}}' +
      '@property --tw-x{syntax:"*";inherits:false}';
    const { main, viewport } = splitViewportMediaRules(css);
    expect(viewport).toBe(
      '@media(min-width:40rem){.sm\\:flex{display:flex}}' +
        '@supports (display:grid){@media (width>=64rem){.lg\\:grid{display:grid}}}' +
        '@media print and (orientation:landscape){.p{margin:0}}' +
        '@media(min-width:64rem){html.lock{overflow:hidden}}',
    );
    expect(viewport).not.toContain('@layer');
    expect(main).toBe(
      '@layer base,utilities;' +
        '@layer base{html{color:red}@media (prefers-reduced-motion:reduce){*{animation:none}}}' +
        '@layer utilities{.flex{display:flex}@media (hover:hover){.hover\\:x:hover{color:blue}}@supports (display:grid){}}' +
        '@property --tw-x{syntax:"*";inherits:false}',
    );
  });

  it('leaves a sheet without viewport media rules as it is', () => {
    const css = '@layer utilities{.a{color:red}}@media screen{.b{color:blue}}';
    expect(splitViewportMediaRules(css)).toEqual({ main: css, viewport: '' });
  });
});
