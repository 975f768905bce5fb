import { Link } from '@tanstack/react-router';
import { formatMessage } from '../i18n/formatMessage';
import { useI18n } from '../i18n/I18nProvider';
import { BrandLogo } from '../ui/components/BrandLogo';
import { SealStamp } from '../ui/components/SealStamp';
import { downloadUrl } from './navigation';

const linkClass = 'text-sm text-[var(--ink-mid)] hover:text-[var(--ink-black)]';

/** The web site's footer (browser only). */
export function AppFooter() {
  const { t } = useI18n();
  const product: Array<[string, string]> = [
    [t.footer.home, '/'],
    [t.footer.editor, '/editor'],
  ];
  const guides: Array<[string, string]> = [
    [t.footer.docsCenter, '/docs'],
    [t.footer.aiGuide, '/docs/ai-optimization'],
    [t.footer.mcpGuide, '/docs/mcp'],
    [t.footer.versionHistoryGuide, '/docs/version-history'],
    [t.nav.settings, '/settings'],
  ];
  const legal: Array<[string, string]> = [
    [t.footer.privacy, '/privacy'],
    [t.footer.terms, '/terms'],
    [t.footer.cookies, '/cookies'],
  ];
  const links = (entries: Array<[string, string]>) =>
    entries.map(([label, to]) => (
      <li key={to}>
        <Link to={to} className={linkClass}>
          {label}
        </Link>
      </li>
    ));
  return (
    <footer className="mt-16 border-t border-[var(--ink-line)] bg-[var(--ink-paper-soft)]">
      <div className="mx-auto grid w-full max-w-6xl gap-8 px-4 py-10 sm:grid-cols-3 sm:px-6">
        <div className="flex flex-col gap-2">
          <div className="flex items-center gap-2">
            <BrandLogo variant="reversed" className="h-6 w-6" />
            <span className="font-semibold text-[var(--ink-black)]">Vantrel</span>
            <span className="text-sm text-[var(--ink-mid)]">{t.footer.brandCn}</span>
            <SealStamp className="h-6 w-6" />
          </div>
          <p className="text-sm text-[var(--ink-mid)]">{t.footer.tagline}</p>
          <Link to="/changelog" className={linkClass}>
            {t.footer.changelog}
          </Link>
        </div>
        <nav aria-label={t.footer.product}>
          <p className="mb-2 text-xs font-semibold tracking-widest text-[var(--ink-faint)] uppercase">{t.footer.product}</p>
          <ul className="flex flex-col gap-1.5">
            {links(product)}
            <li>
              <a href={downloadUrl()} target="_blank" rel="noopener noreferrer" className={linkClass}>
                {t.footer.download}
              </a>
            </li>
            {links(guides)}
          </ul>
        </nav>
        <nav aria-label={t.footer.legal}>
          <p className="mb-2 text-xs font-semibold tracking-widest text-[var(--ink-faint)] uppercase">{t.footer.legal}</p>
          <ul className="flex flex-col gap-1.5">{links(legal)}</ul>
        </nav>
      </div>
      <p className="border-t border-[var(--ink-line)] py-4 text-center text-xs text-[var(--ink-faint)]">
        {formatMessage(t.footer.rights, { year: new Date().getFullYear() })}
      </p>
    </footer>
  );
}
