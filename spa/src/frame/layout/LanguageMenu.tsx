import { useNavigate, useRouterState } from '@tanstack/react-router';
import { Check, Globe } from 'lucide-react';
import { LOCALE_LABELS, SUPPORTED_LOCALES, type Locale } from '../i18n/locales';
import { usePopover } from './usePopover';

/**
 * The language switch. A `lang` parameter in the address follows the choice,
 * replacing the history entry rather than adding one.
 */
export function LanguageMenu({ locale, setLocale, label }: { locale: Locale; setLocale: (locale: Locale) => void; label: string }) {
  const { open, setOpen, container } = usePopover();
  const navigate = useNavigate();
  const search = useRouterState({ select: (state) => state.location.search as Record<string, unknown> });

  const choose = (next: Locale) => {
    setOpen(false);
    setLocale(next);
    if (typeof search.lang === 'string') {
      void navigate({ to: '.', search: (previous: Record<string, unknown>) => ({ ...previous, lang: next }), replace: true } as never);
    }
  };

  return (
    <div ref={container} className="relative">
      <button
        type="button"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="flex items-center gap-1.5 rounded-md px-2 py-1.5 text-sm text-[var(--ink-strong)] hover:bg-[var(--ink-wash-strong)]"
      >
        <Globe aria-hidden="true" className="h-4 w-4" />
        <span className="hidden sm:inline">{LOCALE_LABELS[locale]}</span>
      </button>
      {open && (
        <div role="menu" aria-label={label} className="absolute right-0 z-40 mt-1 w-40 rounded-lg border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] py-1 shadow-lg">
          {SUPPORTED_LOCALES.map((id) => (
            <button
              key={id}
              type="button"
              role="menuitemradio"
              aria-checked={id === locale}
              lang={id}
              onClick={() => choose(id)}
              className="flex w-full items-center justify-between px-3 py-1.5 text-left text-sm hover:bg-[var(--ink-wash-strong)]"
            >
              {LOCALE_LABELS[id]}
              {id === locale && <Check aria-hidden="true" className="h-4 w-4 text-[var(--cinnabar)]" />}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
