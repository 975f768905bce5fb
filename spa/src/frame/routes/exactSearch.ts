import { defaultStringifySearch, redirect, type ParsedLocation } from '@tanstack/react-router';
import { isSupportedLocale, type Locale } from '../i18n/locales';

type Raw = Record<string, unknown>;

/** The address's language, which the canonical link carries along on every page. */
export interface LangSearch {
  lang?: Locale;
}

function sameSearch(a: Raw, b: Raw): boolean {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => Object.is(a[key], b[key]));
}

/**
 * A route's search is exactly what its validator answers: the router merges the raw
 * parameters into each route's search, so an address holding others is replaced by the
 * validated one before the route loads (keeping the hash and the history length).
 */
export function exactSearch<T extends object>(validate: (raw: Raw) => T) {
  const validateSearch = (raw: Raw): T & LangSearch => (isSupportedLocale(raw.lang) ? { ...validate(raw), lang: raw.lang } : validate(raw));
  const beforeLoad = ({ location }: { location: ParsedLocation }) => {
    const raw = location.search as Raw;
    const exact = validateSearch(raw) as Raw;
    if (sameSearch(raw, exact)) return;
    const hash = location.hash ? `#${location.hash}` : '';
    throw redirect({ href: `${location.pathname}${defaultStringifySearch(exact)}${hash}`, replace: true });
  };
  return { validateSearch, beforeLoad };
}
