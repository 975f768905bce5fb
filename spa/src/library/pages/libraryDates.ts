import { DATE_LOCALE_TAGS, type Locale } from '../../frame/i18n/locales';

const NO_DATE = '—';

function parse(value: string | null | undefined): Date | null {
  if (!value) return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** A stored time as the interface language writes a date; "—" when missing or invalid. */
export function formatLocalDate(value: string | null | undefined, locale: Locale): string {
  const date = parse(value);
  return date ? date.toLocaleDateString(DATE_LOCALE_TAGS[locale]) : NO_DATE;
}

/** Short month and day, as in lists of recent documents; "—" when missing or invalid. */
export function formatShortDate(value: string | null | undefined, locale: Locale): string {
  const date = parse(value);
  return date ? date.toLocaleDateString(DATE_LOCALE_TAGS[locale], { month: 'short', day: 'numeric' }) : NO_DATE;
}
