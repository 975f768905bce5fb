import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { detectLocale } from './detectLocale';
import { dictionaries, type Dictionary } from './dictionaries';
import { HTML_LANG_BY_LOCALE, LOCALE_STORAGE_KEY, type Locale } from './locales';

export interface I18nValue {
  locale: Locale;
  setLocale: (locale: Locale) => void;
  t: Dictionary;
}

const I18nContext = createContext<I18nValue | null>(null);

/** Pushes the interface language to the native menu; a no-op in a browser. */
export type MenuLocaleSync = (locale: Locale) => Promise<unknown>;

function applyDocumentLanguage(locale: Locale) {
  document.documentElement.setAttribute('lang', HTML_LANG_BY_LOCALE[locale]);
}

export function I18nProvider({ children, syncMenuLocale }: { children: ReactNode; syncMenuLocale?: MenuLocaleSync }) {
  const [locale, setLocaleState] = useState<Locale>(detectLocale);

  const setLocale = useCallback((next: Locale) => {
    setLocaleState(next);
    try {
      window.localStorage.setItem(LOCALE_STORAGE_KEY, next);
    } catch {
      // The choice still applies to this page; only remembering it failed.
    }
    applyDocumentLanguage(next);
  }, []);

  useEffect(() => {
    applyDocumentLanguage(locale);
    syncMenuLocale?.(locale).catch((error: unknown) => {
      console.warn('Desktop menu locale sync failed', error);
    });
  }, [locale, syncMenuLocale]);

  const value = useMemo(() => ({ locale, setLocale, t: dictionaries[locale] }), [locale, setLocale]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nValue {
  const value = useContext(I18nContext);
  if (!value) throw new Error('useI18n 必须在 I18nProvider 内使用');
  return value;
}
