import { Link } from '@tanstack/react-router';
import { useI18n } from '../i18n/I18nProvider';

export function NotFoundPage() {
  const { t } = useI18n();
  return (
    <main className="mx-auto flex max-w-xl flex-col items-center px-6 py-24 text-center">
      <p className="text-7xl font-bold text-[var(--ink-faint)]">404</p>
      <h1 className="vt-heading-cn mt-4 text-2xl text-[var(--ink-black)]">{t.notFound.title}</h1>
      <div aria-hidden="true" className="mt-4 h-0.5 w-12 rounded bg-[var(--cinnabar)]" />
      <p className="mt-4 text-[var(--ink-mid)]">{t.notFound.description}</p>
      <div className="mt-8 flex gap-3">
        <Link to="/" className="rounded-md bg-[var(--ink-black)] px-4 py-2 text-sm text-[var(--ink-paper)]">
          {t.notFound.backHome}
        </Link>
        <Link to="/docs" className="rounded-md border border-[var(--ink-line)] px-4 py-2 text-sm text-[var(--ink-strong)]">
          {t.notFound.openDocs}
        </Link>
      </div>
    </main>
  );
}
