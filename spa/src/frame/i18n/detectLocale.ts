import { isSupportedLocale, LOCALE_STORAGE_KEY, type Locale } from './locales';

function readStoredLocale(): string | null {
  try {
    return window.localStorage.getItem(LOCALE_STORAGE_KEY);
  } catch {
    return null;
  }
}

function localeFromBrowserLanguage(language: string | undefined): Locale | null {
  const lowered = (language ?? '').toLowerCase();
  for (const locale of ['zh', 'fr', 'ja'] as const) {
    if (lowered.startsWith(locale)) return locale;
  }
  return null;
}

/** The address's ?lang wins, then the user's stored choice, then the browser. */
export function detectLocale(): Locale {
  if (typeof window === 'undefined') return 'en';
  const fromAddress = new URLSearchParams(window.location.search).get('lang');
  if (isSupportedLocale(fromAddress)) return fromAddress;
  const stored = readStoredLocale();
  if (isSupportedLocale(stored)) return stored;
  return localeFromBrowserLanguage(window.navigator?.language) ?? 'en';
}
