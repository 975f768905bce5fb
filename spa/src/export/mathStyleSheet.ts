import { bytesToBase64 } from './exportImages';

// The math style sheet linked from an exported page. It must be the one of the
// KaTeX version that drew the formulas, so by default it is the app's own copy
// with its fonts, carried inside the link as a data: address: the page then
// loads nothing for its formulas. A build setting may name an address instead.

const CONFIGURED = (import.meta.env.VITE_VANTREL_MATH_STYLESHEET_URL as string | undefined)?.trim();

const FONT_URL = /url\((['"]?)([^'")]+\.woff2)\1\)/g;
// Older font formats after a woff2 source: every engine that draws KaTeX reads woff2.
const LEGACY_FONT_SOURCES = /,\s*url\([^)]*\.(?:woff|ttf)\)\s*format\((['"])(?:woff|truetype)\1\)/g;

let inlined: Promise<string> | null = null;

async function fontDataUrl(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`math font ${url}: ${response.status}`);
  return `data:font/woff2;base64,${bytesToBase64(new Uint8Array(await response.arrayBuffer()))}`;
}

async function inlineStyleSheet(): Promise<string> {
  const { default: css } = (await import('katex/dist/katex.min.css?inline')) as { default: string };
  const withoutLegacy = css.replace(LEGACY_FONT_SOURCES, '');
  const urls = [...new Set(Array.from(withoutLegacy.matchAll(FONT_URL), (match) => match[2]))];
  const fonts = new Map<string, string>();
  for (const url of urls) fonts.set(url, await fontDataUrl(url));
  const text = withoutLegacy.replace(FONT_URL, (whole, _quote: string, url: string) =>
    fonts.has(url) ? `url(${fonts.get(url)})` : whole,
  );
  return `data:text/css;base64,${bytesToBase64(new TextEncoder().encode(text))}`;
}

/** The href of the math style sheet; built once per page and reused. */
export function mathStyleSheetHref(): Promise<string> {
  if (CONFIGURED) return Promise.resolve(CONFIGURED);
  inlined ??= inlineStyleSheet().catch((error: unknown) => {
    inlined = null;
    throw error;
  });
  return inlined;
}
