import { describe, expect, it } from 'vitest';
import { buildThemeCss } from '../../src/editor/themes/buildThemeCss';
import { inlineCodeBlockChrome } from '../../src/editor/themes/codeBlockChrome';
import {
  DARK_EXPORT_CODE_PALETTE,
  LIGHT_EXPORT_CODE_PALETTE,
  codePaletteForBackground,
  hljsTokenColor,
  hljsTokenFontStyle,
} from '../../src/editor/themes/codePalettes';
import {
  DOCUMENT_THEMES,
  documentThemeLabel,
  editorProseClass,
  getDocumentTheme,
  groupedDocumentThemes,
} from '../../src/editor/themes/documentThemes';
import { SHARED_IMG, SHARED_TABLE, THEME_ELEMENT_KEYS } from '../../src/editor/themes/themeShared';

/** Splits generated CSS into its light and dark halves by scope. */
function scopes(css: string): { light: string; dark: string } {
  const lines = css.split('\n');
  return {
    light: lines.filter((line) => line.startsWith('.vantrel-themed')).join('\n'),
    dark: lines.filter((line) => line.startsWith('.dark .vantrel-themed')).join('\n'),
  };
}

function ruleFor(css: string, selector: string): string | undefined {
  return css.split('\n').find((line) => line.startsWith(`${selector}{`));
}

describe('theme lookups', () => {
  it.each([
    ['github', 'github'],
    ['no-such-theme', 'minimal'],
    ['', 'minimal'],
  ])('getDocumentTheme(%j) is %s', (id, expected) => {
    expect(getDocumentTheme(id).id).toBe(expected);
  });

  it('labels fall back to the theme name, also for an unknown id', () => {
    expect(documentThemeLabel('github', { github: 'README' })).toBe('README');
    expect(documentThemeLabel('paper', {})).toBe('Vantrel Paper');
    expect(documentThemeLabel('nope', undefined)).toBe('Minimal Black & White');
  });

  it('an unknown id yields the minimal CSS and an empty id yields none', () => {
    expect(buildThemeCss('nope')).toBe(buildThemeCss('minimal'));
    expect(buildThemeCss('')).toBe('');
  });

  it('groups keep display order and every theme appears once', () => {
    const groups = groupedDocumentThemes();
    expect(groups.map((g) => g.key)).toEqual(['推荐默认', '经典媒体', '科技产品', '内容出版', '中文公众号']);
    expect(groups[0].themes.map((t) => t.id)).toEqual(['minimal', 'pulse']);
    expect(groups.flatMap((g) => g.themes).length).toBe(DOCUMENT_THEMES.length);
  });

  it('every theme is complete and shares the image and table rules', () => {
    expect(new Set(DOCUMENT_THEMES.map((t) => t.id)).size).toBe(19);
    for (const theme of DOCUMENT_THEMES) {
      for (const key of THEME_ELEMENT_KEYS) expect(theme.rules[key], `${theme.id} ${key}`).toBeTruthy();
      expect(theme.rules.img.startsWith(SHARED_IMG)).toBe(true);
      expect(theme.rules.table).toBe(SHARED_TABLE);
      expect(theme.rules.body).toContain('font-size:16px;');
    }
  });

  it('the surface drops the prose classes once a theme is set', () => {
    expect(editorProseClass('')).toMatch(/^prose prose-neutral dark:prose-invert /);
    expect(editorProseClass('github')).toBe('max-w-none focus:outline-none min-h-[60vh] px-2 py-4');
  });
});

describe('buildThemeCss', () => {
  it('light pages take the application background and the dark scope appends dark overrides', () => {
    const { light, dark } = scopes(buildThemeCss('github'));
    expect(ruleFor(light, '.vantrel-themed')).toContain('background:#fff;');
    expect(ruleFor(light, '.vantrel-themed')).toMatch(/background:var\(--background\);}$/);
    const darkH1 = ruleFor(dark, '.dark .vantrel-themed .ProseMirror h1')!;
    expect(darkH1.indexOf('color:#1f2328')).toBeLessThan(darkH1.indexOf('color:#f0f6fc'));
    expect(ruleFor(dark, '.dark .vantrel-themed .ProseMirror .hljs-comment,.dark .vantrel-themed .ProseMirror .hljs-quote,.dark .vantrel-themed .ProseMirror .hljs-meta')).toContain('#8b949e');
  });

  it('linear keeps its dark page in light mode, with the dark code palette and dark dots', () => {
    const { light } = scopes(buildThemeCss('linear'));
    expect(ruleFor(light, '.vantrel-themed')).not.toContain('var(--background)');
    expect(light).toContain('.vantrel-themed .ProseMirror .hljs-keyword');
    expect(light).toMatch(/\.hljs-keyword[^{]*\{color:#ff7b72;\}/);
    expect(ruleFor(light, '.vantrel-themed .ProseMirror pre::before')).toContain('#e0443e');
  });

  it('minimal in light mode uses the light palette and the title copies h1', () => {
    const { light } = scopes(buildThemeCss('minimal'));
    expect(light).toMatch(/\.hljs-keyword[^{]*\{color:#d73a49;\}/);
    expect(ruleFor(light, '.vantrel-themed .vt-doc-title')).toContain('border-bottom:1px solid #111;');
    expect(ruleFor(light, '.vantrel-themed .ProseMirror pre::before')).toContain('#ff5f56');
    // "pre code" must come after pre so the chrome padding wins over the theme's pre padding.
    expect(light.indexOf('.ProseMirror pre code{background:none')).toBeGreaterThan(light.indexOf('.ProseMirror pre{background:'));
  });
});

describe('export code palettes', () => {
  it.each([
    ['background:#0d1117;', DARK_EXPORT_CODE_PALETTE],
    ['background:#fff;', LIGHT_EXPORT_CODE_PALETTE],
    ['background:#333;color:#fff;', DARK_EXPORT_CODE_PALETTE],
    ['background:#111;background-color:#fafafa;', LIGHT_EXPORT_CODE_PALETTE],
    ['background:rgb(10,10,10);', LIGHT_EXPORT_CODE_PALETTE],
    ['background:#12345;', LIGHT_EXPORT_CODE_PALETTE],
    ['color:#000;', LIGHT_EXPORT_CODE_PALETTE],
  ])('%s', (declarations, palette) => {
    expect(codePaletteForBackground(declarations)).toBe(palette);
  });

  it('token colour comes from the first known highlighter class', () => {
    expect(hljsTokenColor('foo hljs-unknown hljs-string hljs-number', LIGHT_EXPORT_CODE_PALETTE)).toBe('#0a3069');
    expect(hljsTokenColor(['hljs-built_in'], DARK_EXPORT_CODE_PALETTE)).toBe('#ffa657');
    expect(hljsTokenColor('hljs-constructor', DARK_EXPORT_CODE_PALETTE)).toBeNull();
    expect(hljsTokenFontStyle('hljs-emphasis hljs-strong')).toBe('font-style:italic;font-weight:700;');
    expect(hljsTokenFontStyle('hljs-keyword')).toBe('');
  });
});

describe('inlineCodeBlockChrome', () => {
  it('decorates only pre elements that start with their code child', () => {
    const root = document.createElement('div');
    root.innerHTML = '<pre><code>a</code></pre><pre><span>x</span><code>b</code></pre><pre>plain</pre>';
    expect(inlineCodeBlockChrome(root, 'background:#0d1117;')).toBe(1);
    const [decorated, skipped] = Array.from(root.querySelectorAll('pre'));
    const bar = decorated.firstElementChild as HTMLElement;
    expect(bar.tagName).toBe('DIV');
    expect(bar.getAttribute('data-wechat-keep-style')).toContain('height:30px');
    expect(Array.from(bar.children).map((dot) => (dot as HTMLElement).style.color)).toEqual(['#e0443e', '#dea123', '#1aab29']);
    expect(decorated.getAttribute('data-wechat-keep-style')).toContain('box-shadow:0 2px 10px rgba(0,0,0,0.42)');
    expect(skipped.firstElementChild?.tagName).toBe('SPAN');
  });
});
