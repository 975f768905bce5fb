import { useI18n } from '../i18n/I18nProvider';

/** Stands in for a page whose area has not landed yet. */
export function ComingSoonPage() {
  const { t } = useI18n();
  return (
    <main className="mx-auto max-w-xl px-6 py-24 text-center text-[var(--ink-mid)]">
      <p>{t.common.pageComingSoon}</p>
    </main>
  );
}
