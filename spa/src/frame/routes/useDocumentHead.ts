import { useRouterState } from '@tanstack/react-router';
import { useEffect } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { applyHead, planHead } from './pageMeta';

/** Keeps the title, description and canonical link in step with the route and language. */
export function useDocumentHead(): void {
  const { t, locale } = useI18n();
  const { pathname, searchStr, notFound } = useRouterState({
    select: (state) => ({
      pathname: state.location.pathname,
      searchStr: state.location.searchStr,
      notFound: state.matches.some((match) => match.status === 'notFound' || match._notFound === true),
    }),
    structuralSharing: true,
  });
  useEffect(() => {
    const lang = new URLSearchParams(searchStr).get('lang');
    applyHead(document, planHead({ origin: window.location.origin, pathname, lang, notFound, t, locale }));
  }, [pathname, searchStr, notFound, t, locale]);
}
