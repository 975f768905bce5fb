import { useI18n } from '../i18n/I18nProvider';
import { PAGE_TAGLINES } from '../routes/pageMeta';
import { BrushDivider } from '../ui/components/BrushDivider';
import { PaperBackdrop } from '../ui/components/PaperBackdrop';

export function LandingPage() {
  const { t, locale } = useI18n();
  return (
    <main className="relative mx-auto max-w-3xl px-6 py-24 text-center">
      <PaperBackdrop withCinnabar />
      <div className="relative">
        <h1 className="vt-brand-cn text-4xl text-[var(--ink-black)]">Vantrel</h1>
        <p className="mt-3 text-lg text-[var(--ink-strong)]">{PAGE_TAGLINES[locale]}</p>
        <BrushDivider className="my-6 w-40" />
        <p className="guide-prose">{t.home.subtitle}</p>
      </div>
    </main>
  );
}
