export const THEME_ELEMENT_KEYS = [
  'body',
  'h1',
  'h2',
  'h3',
  'h4',
  'p',
  'blockquote',
  'ul',
  'ol',
  'li',
  'strong',
  'em',
  'code',
  'pre',
  'pre code',
  'hr',
  'a',
  'img',
  'table',
  'th',
  'td',
] as const;

export type ThemeElementKey = (typeof THEME_ELEMENT_KEYS)[number];
export type ThemeRules = Record<ThemeElementKey, string>;
export type ThemeDarkRules = Partial<ThemeRules>;

export const THEME_GROUP_KEYS = ['推荐默认', '经典媒体', '科技产品', '内容出版', '中文公众号'] as const;
export type ThemeGroupKey = (typeof THEME_GROUP_KEYS)[number];

export interface DocumentTheme {
  id: string;
  name: string;
  hint: string;
  group: ThemeGroupKey;
  rules: ThemeRules;
  dark: ThemeDarkRules;
  /** false: exported and published bodies drop the page background. */
  exportBodyBackground?: false;
  exportBodyColor?: string;
}

export const SYSTEM_FONT_STACK =
  '-apple-system,BlinkMacSystemFont,"Segoe UI","PingFang SC","Hiragino Sans GB","Microsoft YaHei",sans-serif';
export const SERIF_FONT_STACK = 'Georgia,"Times New Roman","Songti SC","Noto Serif CJK SC",SimSun,serif';
export const CJK_SERIF_FONT_STACK = '"Songti SC","Noto Serif CJK SC",Georgia,"Times New Roman",SimSun,serif';
export const MONO_FONT_STACK = '"SFMono-Regular",Consolas,"Liberation Mono",Menlo,monospace';

export const SHARED_IMG = 'max-width:100%;height:auto;display:block;margin:18px auto;';
export const SHARED_TABLE = 'border-collapse:collapse;width:100%;margin:18px 0;font-size:14px;line-height:1.6;';
export const PADDED_BODY = 'padding:20px 16px;';

export function fontFamily(stack: string): string {
  return `font-family:${stack};`;
}

/** Dark overrides shared by most themes; the accent colours code, quote borders and links. */
export function darkBase(accent: string): ThemeDarkRules {
  return {
    body: 'color:#e4e4e7;background:var(--background);',
    pre: 'background:#17171b;color:#d4d4d8;',
    'pre code': 'color:#d4d4d8;',
    code: `background:#17171b;color:${accent};`,
    blockquote: `background:#16161a;border-color:${accent};color:#a1a1aa;`,
    em: 'color:#a1a1aa;',
    hr: 'border-color:#2a2a31;',
    a: `color:${accent};`,
    th: 'background:#1b1b20;border-color:#2a2a31;color:#e4e4e7;',
    td: 'border-color:#2a2a31;',
  };
}

/** Adds declarations after the base ones of the same key, keeping every key of the base. */
export function mergeRules<T extends ThemeDarkRules>(base: T, extra: ThemeDarkRules): T {
  const merged: ThemeDarkRules = { ...base };
  for (const key of Object.keys(extra) as ThemeElementKey[]) {
    merged[key] = (merged[key] ?? '') + (extra[key] ?? '');
  }
  return merged as T;
}

export interface ThemeBasics {
  font: string;
  lineHeight: number;
  text: string;
  page: string;
  padded?: boolean;
  heading: string;
  /** Inline-code and code-block background and text. */
  codeBg: string;
  codeText: string;
  preBg: string;
  preText: string;
  quote: string;
  link: string;
  rule: string;
  cellBorder: string;
  headerCell: string;
}

/**
 * A plain, complete rule set from a handful of colours; each theme then adds
 * its signature on top, so every key is always present.
 */
export function basicRules(b: ThemeBasics): ThemeRules {
  const lh = `line-height:${b.lineHeight};`;
  return {
    body: `${fontFamily(b.font)}font-size:16px;${lh}color:${b.text};background:${b.page};${b.padded ? PADDED_BODY : ''}`,
    h1: `font-size:26px;line-height:1.35;font-weight:800;margin:34px 0 22px;color:${b.heading};`,
    h2: `font-size:20px;line-height:1.45;font-weight:780;margin:38px 0 14px;color:${b.heading};`,
    h3: `font-size:17px;line-height:1.5;font-weight:740;margin:28px 0 10px;color:${b.heading};`,
    h4: `font-size:16px;line-height:1.5;font-weight:700;margin:22px 0 8px;color:${b.heading};`,
    p: `margin:12px 0;${lh}`,
    blockquote: `margin:20px 0;padding:12px 16px;border-left:3px solid ${b.quote};background:${b.codeBg};color:${b.text};`,
    ul: 'margin:12px 0;padding-left:22px;',
    ol: 'margin:12px 0;padding-left:22px;',
    li: `margin:6px 0;${lh}`,
    strong: `font-weight:800;color:${b.heading};`,
    em: 'font-style:italic;',
    code: `${fontFamily(MONO_FONT_STACK)}background:${b.codeBg};color:${b.codeText};padding:2px 6px;border-radius:4px;font-size:14px;`,
    pre: `background:${b.preBg};color:${b.preText};padding:14px 16px;overflow:auto;font-size:14px;line-height:1.6;border-radius:6px;`,
    'pre code': `background:none;padding:0;color:${b.preText};font-size:14px;`,
    hr: `border:none;border-top:1px solid ${b.rule};margin:32px 0;`,
    a: `color:${b.link};text-decoration:none;`,
    img: `${SHARED_IMG}border-radius:6px;`,
    table: SHARED_TABLE,
    th: `border:1px solid ${b.cellBorder};padding:8px 10px;background:${b.headerCell};font-weight:700;text-align:left;`,
    td: `border:1px solid ${b.cellBorder};padding:8px 10px;`,
  };
}
