// Cover ratios are texts "W:H" (a cover's `coverRatio`).

export const DEFAULT_COVER_RATIO_PARTS: readonly [number, number] = [235, 100];
export const WECHAT_COVER_RATIO_PRESETS = ['2.35:1', '1:1', '3:2', '4:3', '16:9'] as const;

const NUMBER = '(0\\.[0-9]{1,2}|[1-9][0-9]*(?:\\.[0-9]{1,2})?)';
const RATIO = new RegExp(`^${NUMBER}:${NUMBER}$`);
const MAX_SIDE = 100;
const MIN_PROPORTION = 320 / 940;
const MAX_PROPORTION = 940 / 136;

/** [width, height] of a ratio text, or null when it is not one a cover may have. */
export function parseCoverRatio(text: string): [number, number] | null {
  const match = RATIO.exec(text.trim());
  if (!match) return null;
  const width = Number(match[1]);
  const height = Number(match[2]);
  if (!(width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE)) return null;
  const proportion = width / height;
  return proportion >= MIN_PROPORTION && proportion <= MAX_PROPORTION ? [width, height] : null;
}

export function isValidCoverRatio(text: string): boolean {
  return parseCoverRatio(text) !== null;
}

/** The ratio for display and layout: the parsed one, else 235:100. */
export function coverRatioParts(text: string): readonly [number, number] {
  return parseCoverRatio(text) ?? DEFAULT_COVER_RATIO_PARTS;
}
