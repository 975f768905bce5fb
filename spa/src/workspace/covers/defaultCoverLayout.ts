import { coverRatioParts } from '../../editor/document/coverRatio';

// Where the default cover puts its logo, title and brand line. Pure: text
// widths come from the injected `measure`, so the layout can be checked
// without a canvas.

export const BRAND_NAME = 'Vantrel';
export const TITLE_FONT_FAMILY = 'system-ui, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif';
export const BRAND_FONT = '600 14px system-ui, -apple-system, BlinkMacSystemFont, sans-serif';
const ELLIPSIS = '…';
const MAX_TITLE_LINES = 3;

export type MeasureText = (text: string, font: string) => number;

export interface DefaultCoverLayout {
  width: number;
  height: number;
  square: boolean;
  logo: { left: number; top: number; size: number };
  title: { font: string; x: number; align: 'center' | 'left'; lines: string[]; lineHeight: number; centerY: number };
  brand: { text: string; font: string; x: number; y: number };
}

export function defaultCoverSize(ratio: string): { width: number; height: number } {
  const [w, h] = coverRatioParts(ratio);
  if (w === h) return { width: 560, height: 560 };
  const height = Math.round((940 * h) / w);
  if (height <= 940) return { width: 940, height };
  return { width: Math.round((940 * w) / h), height: 940 };
}

/** Splits text into what a reader sees as characters, so that no emoji or accent is cut. */
function characters(text: string): string[] {
  if (typeof Intl !== 'undefined' && 'Segmenter' in Intl) {
    return Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text), (part) => part.segment);
  }
  return Array.from(text);
}

/** Fills up to three lines character by character; text left over ends the last line in "…". */
export function wrapTitle(title: string, maxWidth: number, font: string, measure: MeasureText): string[] {
  const chars = characters(title);
  const lines: string[] = [];
  let at = 0;
  while (at < chars.length && lines.length < MAX_TITLE_LINES) {
    let line = chars[at];
    at += 1;
    while (at < chars.length && measure(line + chars[at], font) <= maxWidth) {
      line += chars[at];
      at += 1;
    }
    lines.push(line);
  }
  if (at < chars.length) {
    const last = characters(lines[lines.length - 1]);
    while (last.length > 0 && measure(last.join('') + ELLIPSIS, font) > maxWidth) last.pop();
    lines[lines.length - 1] = last.join('') + ELLIPSIS;
  }
  return lines;
}

export function layoutDefaultCover(title: string, ratio: string, measure: MeasureText): DefaultCoverLayout {
  const { width, height } = defaultCoverSize(ratio);
  const square = width === height;
  const logoSize = square ? 128 : Math.max(84, Math.min(104, Math.round(height * 0.28)));
  const logo = square
    ? { left: (width - 128) / 2, top: 66, size: logoSize }
    : { left: 58, top: (height - logoSize) / 2, size: logoSize };
  const fontSize = square ? 34 : Math.max(28, Math.min(38, Math.round(height * 0.095)));
  const font = `700 ${fontSize}px ${TITLE_FONT_FAMILY}`;
  const maxWidth = square ? width - 88 : width - logo.left - logo.size - 88;
  const x = square ? width / 2 : logo.left + logo.size + 42;
  return {
    width,
    height,
    square,
    logo,
    title: {
      font,
      x,
      align: square ? 'center' : 'left',
      lines: wrapTitle(title.trim() || BRAND_NAME, maxWidth, font, measure),
      lineHeight: fontSize * 1.28,
      centerY: square ? Math.round(height * 0.6) : height / 2,
    },
    brand: { text: BRAND_NAME.toUpperCase(), font: BRAND_FONT, x, y: square ? Math.round(height * 0.72) : height - 48 },
  };
}
