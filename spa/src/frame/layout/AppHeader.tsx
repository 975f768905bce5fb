import { Link } from '@tanstack/react-router';
import { Moon, Sun } from 'lucide-react';
import type { ReactNode } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import type { ColorTheme } from '../ui/colorTheme';
import { BrandLogo } from '../ui/components/BrandLogo';
import { SealStamp } from '../ui/components/SealStamp';
import { DesktopSyncStatus } from '../../library/sync/DesktopSyncStatus';
import { LanguageMenu } from './LanguageMenu';
import { NAV_ITEM_ORDER, type NavItemKey } from './navFolding';
import { DocsNavMenu, isNavItemActive, NAV_TARGETS, NavLink, NavOverflowMenu, useNavLabels } from './navigation';
import { useNavFolding } from './useNavFolding';

/** The items a screen offers: download only in a browser, docs not in local mode. */
export function navItemsFor({ desktop, localMode }: { desktop: boolean; localMode: boolean }): NavItemKey[] {
  return NAV_ITEM_ORDER.filter((key) => {
    if (key === 'download') return !desktop && !localMode;
    if (key === 'docs') return !localMode;
    return true;
  });
}

export function AppHeader({
  pathname,
  desktop,
  localMode,
  theme,
  onToggleTheme,
  search,
  account,
}: {
  pathname: string;
  desktop: boolean;
  localMode: boolean;
  theme: ColorTheme;
  onToggleTheme: () => void;
  /** The document search for a signed-in user, or nothing. */
  search: ReactNode;
  /** The user menu, the sign-in link, or nothing while the session loads. */
  account: ReactNode;
}) {
  const { t, locale, setLocale } = useI18n();
  const labels = useNavLabels();
  const items = navItemsFor({ desktop, localMode });
  const { refs, hidden, brandCollapsed } = useNavFolding(items);
  const hiddenInOrder = items.filter((key) => hidden.has(key));

  return (
    <header className="sticky top-0 z-30 border-b border-[var(--ink-line)] bg-[var(--ink-paper)]/90 backdrop-blur">
      <div ref={refs.row} className="flex h-14 items-center gap-3 px-4 sm:px-6">
        <Link ref={refs.brand} to="/" aria-label={t.nav.home} className="flex shrink-0 items-center gap-2">
          <BrandLogo className="h-6 w-6" />
          <span className={brandCollapsed ? 'sr-only' : 'font-semibold text-[var(--ink-black)]'}>Vantrel</span>
          <SealStamp className="hidden h-6 text-[0.6rem] sm:inline-flex" />
        </Link>
        <nav ref={refs.nav} aria-label={t.nav.mainNavigation} className="hidden min-w-0 flex-1 items-center gap-5 sm:flex">
          {items.map((key) =>
            key === 'docs' ? (
              !hidden.has(key) && <DocsNavMenu key={key} label={labels.docs} active={isNavItemActive(key, pathname)} />
            ) : (
              <NavLink key={key} to={NAV_TARGETS[key]} label={labels[key]} hidden={hidden.has(key)} active={isNavItemActive(key, pathname)} />
            ),
          )}
          <NavOverflowMenu label={t.nav.more} hidden={hiddenInOrder} pathname={pathname} labels={labels} />
        </nav>
        {/* Natural widths of the labels, measured out of sight. */}
        <div ref={refs.measure} aria-hidden="true" className="pointer-events-none invisible absolute top-0 left-0 flex h-0 overflow-hidden whitespace-nowrap text-sm">
          {items.map((key) => (
            <span key={key} data-measure={key} className="px-1">
              {labels[key]}
              {key === 'docs' && <span className="inline-block w-4" />}
            </span>
          ))}
          <span data-measure="more" className="px-1">
            {t.nav.more}
            <span className="inline-block w-5" />
          </span>
          <span data-measure="brand" className="font-semibold">
            Vantrel
          </span>
        </div>
        <div ref={refs.right} className="ml-auto flex shrink-0 items-center gap-1">
          {desktop && !localMode && <DesktopSyncStatus />}
          {search}
          <LanguageMenu locale={locale} setLocale={setLocale} label={t.common.language} />
          <button
            type="button"
            aria-label={t.common.theme}
            onClick={onToggleTheme}
            className="rounded-md p-2 text-[var(--ink-strong)] hover:bg-[var(--ink-wash-strong)]"
          >
            {theme === 'dark' ? <Sun aria-hidden="true" className="h-4 w-4" /> : <Moon aria-hidden="true" className="h-4 w-4" />}
          </button>
          {account}
        </div>
      </div>
    </header>
  );
}
