const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'] as const;

/** Byte counts in binary steps, one decimal above bytes, grouped per locale. */
export function formatBytes(bytes: number, locale: string): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = unit === 0 ? 0 : 1;
  const rounded = Number(value.toFixed(decimals));
  const text = new Intl.NumberFormat(locale, { maximumFractionDigits: decimals, useGrouping: true }).format(rounded);
  return `${text} ${UNITS[unit]}`;
}
