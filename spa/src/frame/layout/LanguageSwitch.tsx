import { useI18n } from '../i18n/I18nProvider';
import { isSupportedLocale, LOCALE_LABELS, SUPPORTED_LOCALES } from '../i18n/locales';

export function LanguageSwitch() {
  const { locale, setLocale, t } = useI18n();
  return (
    <select
      aria-label={t.common.language}
      value={locale}
      onChange={(event) => {
        if (isSupportedLocale(event.target.value)) setLocale(event.target.value);
      }}
      className="rounded-md border border-[var(--ink-line)] bg-transparent px-2 py-1 text-sm text-[var(--ink-strong)]"
    >
      {SUPPORTED_LOCALES.map((id) => (
        <option key={id} value={id}>
          {LOCALE_LABELS[id]}
        </option>
      ))}
    </select>
  );
}
