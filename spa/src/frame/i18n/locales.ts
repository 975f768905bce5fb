export const SUPPORTED_LOCALES = ['en', 'zh', 'fr', 'ja'] as const;
export type Locale = (typeof SUPPORTED_LOCALES)[number];

export const LOCALE_LABELS: Record<Locale, string> = {
  en: 'English',
  zh: '中文',
  fr: 'Français',
  ja: '日本語',
};

export const HTML_LANG_BY_LOCALE: Record<Locale, string> = {
  en: 'en',
  zh: 'zh-CN',
  fr: 'fr',
  ja: 'ja',
};

export const LOCALE_STORAGE_KEY = 'vantrel-locale';

export function isSupportedLocale(value: unknown): value is Locale {
  return typeof value === 'string' && (SUPPORTED_LOCALES as readonly string[]).includes(value);
}

/** The locale tag that dates are formatted with in each interface language. */
export const DATE_LOCALE_TAGS: Record<Locale, string> = {
  en: 'en-US',
  zh: 'zh-CN',
  fr: 'fr-FR',
  ja: 'ja-JP',
};
