// Two different brightness tests exist on purpose: the theme CSS judges its
// own hex backgrounds on a 0..1 scale with a 0.6 cut, while the export palette
// judges arbitrary declarations on a 0..255 scale with a 128 cut.

function hexToRgb(hex: string): [number, number, number] | null {
  const digits = hex.length === 3 ? [...hex].map((d) => d + d).join('') : hex;
  if (!/^[0-9a-fA-F]{6}$/.test(digits)) return null;
  return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16)) as [number, number, number];
}

function luminance255([r, g, b]: [number, number, number]): number {
  return 0.299 * r + 0.587 * g + 0.114 * b;
}

/** True when the last hex `background:` of the declarations is light. */
export function hasLightBackground(declarations: string): boolean {
  const matches = [...declarations.matchAll(/background\s*:\s*#([0-9a-fA-F]{3,6})\b/g)];
  const last = matches.at(-1);
  if (!last) return false;
  const rgb = hexToRgb(last[1]);
  return rgb !== null && luminance255(rgb) / 255 > 0.6;
}

/** The value of the last `background` or `background-color` declaration. */
export function lastBackgroundValue(declarations: string): string | null {
  const matches = [...declarations.matchAll(/(?:^|;)\s*background(?:-color)?\s*:\s*([^;]+)/g)];
  const last = matches.at(-1);
  return last ? last[1].trim() : null;
}

/** Export test: dark only for a hex colour of 3 or 6 digits below the middle brightness. */
export function isDarkExportBackground(declarations: string): boolean {
  const value = lastBackgroundValue(declarations);
  const hex = value?.match(/^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/);
  if (!hex) return false;
  const rgb = hexToRgb(hex[1]);
  return rgb !== null && luminance255(rgb) < 128;
}
