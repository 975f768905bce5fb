import { CODE_CHROME, codeChromeDotCentres } from './codeBlockChrome';
import { THEME_CODE_COLOURS } from './codePalettes';
import { THEMED_CLASS, getDocumentTheme } from './documentThemes';
import { hasLightBackground, lastBackgroundValue } from './themeColors';
import { THEME_ELEMENT_KEYS, mergeRules, type ThemeRules } from './themeShared';

/** The editable content's root element inside a themed area. */
const SURFACE = '.ProseMirror';
const TITLE = '.vt-doc-title';

function rule(selector: string, declarations: string): string {
  return `${selector}{${declarations}}`;
}

function surfaceRules(scope: string, rules: ThemeRules): string[] {
  const body = rules.body + (hasLightBackground(rules.body) ? 'background:var(--background);' : '');
  const out = [rule(scope, body), rule(`${scope} ${SURFACE}`, 'background:transparent;color:inherit;')];
  if (rules.h1) {
    out.push(
      rule(`${scope} ${TITLE}`, rules.h1),
      rule(
        `${scope} ${TITLE}.vt-doc-title-cover`,
        'background:none !important;color:#fff !important;padding:0 !important;border:none !important;' +
          'box-shadow:none !important;margin:0 !important;',
      ),
      rule(`${scope} ${TITLE}`, 'margin-top:0;'),
    );
  }
  for (const key of THEME_ELEMENT_KEYS) {
    if (key === 'body' || key === 'pre code') continue;
    out.push(rule(`${scope} ${SURFACE} ${key}`, rules[key]));
  }
  out.push(rule(`${scope} ${SURFACE} pre code`, rules['pre code']));
  return out;
}

function fixedRules(scope: string, dark: boolean): string[] {
  const s = `${scope} ${SURFACE}`;
  return [
    rule(`${s} h5,${s} h6`, 'font-weight:700;margin:20px 0 8px;'),
    rule(`${s} s,${s} del`, 'text-decoration:line-through;opacity:.75;'),
    rule(`${s} mark`, dark ? 'background:#4a3f1f;color:#f5e6c8;' : 'background:#fff3a3;color:#1a1a1a;'),
    rule(`${s} sub,${s} sup`, 'font-size:.75em;'),
  ];
}

function chromeRules(scope: string, pre: string): string[] {
  const light = hasLightBackground(pre);
  const dots = light ? CODE_CHROME.lightDots : CODE_CHROME.darkDots;
  const shadow = light ? CODE_CHROME.lightShadow : CODE_CHROME.darkShadow;
  const bar = lastBackgroundValue(pre) ?? CODE_CHROME.fallbackBar;
  const radius = CODE_CHROME.dotDiameterPx / 2;
  const middle = CODE_CHROME.barHeightPx / 2;
  const gradients = codeChromeDotCentres()
    .map((x, i) => `radial-gradient(circle at ${x}px ${middle}px,${dots[i]} ${radius}px,transparent ${radius + 0.5}px)`)
    .join(',');
  const s = `${scope} ${SURFACE}`;
  return [
    rule(`${s} pre`, `padding:0;border-radius:${CODE_CHROME.radius};box-shadow:${shadow};`),
    rule(
      `${s} pre::before`,
      `content:"";display:block;height:${CODE_CHROME.barHeightPx}px;background:${gradients},${bar};` +
        `border-radius:${CODE_CHROME.radius} ${CODE_CHROME.radius} 0 0;`,
    ),
    rule(`${s} pre code`, `display:block;padding:${CODE_CHROME.codePadding};`),
  ];
}

function codeColourRules(scope: string, pre: string): string[] {
  const light = hasLightBackground(pre);
  const s = `${scope} ${SURFACE}`;
  return Object.values(THEME_CODE_COLOURS).map((entry) =>
    rule(entry.tokens.map((token) => `${s} .hljs-${token}`).join(','), `color:${light ? entry.light : entry.dark};`),
  );
}

function scopeBlock(scope: string, rules: ThemeRules, dark: boolean): string {
  return [
    ...surfaceRules(scope, rules),
    ...fixedRules(scope, dark),
    ...chromeRules(scope, rules.pre),
    ...codeColourRules(scope, rules.pre),
  ].join('\n');
}

/** The attribute that names the themed area a document's theme rules apply to. */
export const THEME_SCOPE_ATTRIBUTE = 'data-vantrel-theme-scope';

const cssString = (value: string) => `"${value.replace(/[\\"]/g, '\\$&').replace(/\n/g, '\\a ')}"`;

/**
 * The theme's rules for every themed area, or with `scope` only for the area
 * whose THEME_SCOPE_ATTRIBUTE has that value (weighing no more than the
 * unscoped rules), so documents with different themes can stay laid out side
 * by side.
 */
export function buildThemeCss(id: string | null | undefined, scope?: string): string {
  if (!id) return '';
  const theme = getDocumentTheme(id);
  const light = scope === undefined ? `.${THEMED_CLASS}` : `:where([${THEME_SCOPE_ATTRIBUTE}=${cssString(scope)}]).${THEMED_CLASS}`;
  const dark = `.dark ${light}`;
  return `${scopeBlock(light, theme.rules, false)}\n${scopeBlock(dark, mergeRules(theme.rules, theme.dark), true)}\n`;
}
