import { isDarkExportBackground } from './themeColors';

export type CodePalette = Readonly<Record<string, string>>;

function palette(groups: Array<[string[], string]>): CodePalette {
  return Object.fromEntries(groups.flatMap(([tokens, colour]) => tokens.map((token) => [token, colour])));
}

export const DARK_EXPORT_CODE_PALETTE: CodePalette = palette([
  [['comment', 'quote', 'meta'], '#8b949e'],
  [['keyword', 'selector-tag', 'literal', 'type'], '#ff7b72'],
  [['string', 'template-tag', 'attr'], '#a5d6ff'],
  [['number', 'symbol'], '#79c0ff'],
  [['title', 'section'], '#d2a8ff'],
  [['variable', 'name', 'built_in', 'builtin-name', 'attribute'], '#ffa657'],
]);

export const LIGHT_EXPORT_CODE_PALETTE: CodePalette = palette([
  [['comment', 'quote', 'meta'], '#6e7781'],
  [['keyword', 'selector-tag'], '#cf222e'],
  [['literal', 'attr', 'number', 'symbol', 'section', 'attribute'], '#0550ae'],
  [['type', 'variable', 'name', 'built_in', 'builtin-name'], '#953800'],
  [['string', 'template-tag'], '#0a3069'],
  [['title'], '#8250df'],
]);

export function codePaletteForBackground(declarations: string): CodePalette {
  return isDarkExportBackground(declarations) ? DARK_EXPORT_CODE_PALETTE : LIGHT_EXPORT_CODE_PALETTE;
}

function classList(classes: string | readonly string[]): string[] {
  return typeof classes === 'string' ? classes.split(/\s+/).filter(Boolean) : [...classes];
}

export function hljsTokenColor(classes: string | readonly string[], colours: CodePalette): string | null {
  for (const name of classList(classes)) {
    if (!name.startsWith('hljs-')) continue;
    const token = name.slice('hljs-'.length);
    if (Object.hasOwn(colours, token)) return colours[token];
  }
  return null;
}

export function hljsTokenFontStyle(classes: string | readonly string[]): string {
  const names = classList(classes);
  return (names.includes('hljs-emphasis') ? 'font-style:italic;' : '') + (names.includes('hljs-strong') ? 'font-weight:700;' : '');
}

/** The six colours of the theme CSS and the highlighter classes each one paints. */
export const THEME_CODE_COLOURS = {
  comment: { light: '#6a737d', dark: '#8b949e', tokens: ['comment', 'quote', 'meta'] },
  keyword: { light: '#d73a49', dark: '#ff7b72', tokens: ['keyword', 'selector-tag', 'literal', 'type'] },
  string: { light: '#032f62', dark: '#a5d6ff', tokens: ['string', 'attr', 'template-tag'] },
  number: { light: '#005cc5', dark: '#79c0ff', tokens: ['number', 'symbol'] },
  title: { light: '#6f42c1', dark: '#d2a8ff', tokens: ['title', 'title.function_', 'section'] },
  variable: { light: '#e36209', dark: '#ffa657', tokens: ['variable', 'name', 'attribute', 'built_in', 'builtin-name'] },
} as const;
