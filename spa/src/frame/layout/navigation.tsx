import { Link } from '@tanstack/react-router';
import { ChevronDown, MoreHorizontal } from 'lucide-react';
import { serviceUrl } from '../config';
import { useI18n } from '../i18n/I18nProvider';
import { matchesRoute } from '../routes/routeMatching';
import type { NavItemKey } from './navFolding';
import { usePopover } from './usePopover';

// The header's navigation: plain links, the documentation menu and the "More"
// menu that holds whatever the row has no room for.

export const DOWNLOAD_PATH = '/download';

export function downloadUrl(): string {
  return serviceUrl(DOWNLOAD_PATH);
}

export const NAV_TARGETS: Readonly<Record<NavItemKey, string>> = {
  editor: '/editor',
  space: '/space',
  hub: '/repositories',
  download: DOWNLOAD_PATH,
  docs: '/docs',
};

export function useNavLabels(): Record<NavItemKey, string> {
  const { t } = useI18n();
  return { editor: t.nav.editor, space: t.nav.space, hub: t.agentWorkspace.publicRepositories, download: t.nav.download, docs: t.nav.docs };
}

export function useDocsLinks(): ReadonlyArray<{ label: string; to: string }> {
  const { t } = useI18n();
  return [
    { label: t.nav.docsHome, to: '/docs' },
    { label: t.nav.aiGuide, to: '/docs/ai-optimization' },
    { label: t.nav.mcpGuide, to: '/docs/mcp' },
    { label: t.nav.versionHistoryGuide, to: '/docs/version-history' },
    { label: t.settingsPage.wechat, to: '/docs/wechat-official-account' },
  ];
}

export function isNavItemActive(key: NavItemKey, pathname: string): boolean {
  return key !== 'download' && matchesRoute(pathname, NAV_TARGETS[key]);
}

const itemClass = (active: boolean) =>
  `relative whitespace-nowrap px-1 py-1.5 text-sm transition-colors ${
    active
      ? 'text-[var(--ink-black)] after:absolute after:inset-x-1 after:-bottom-0.5 after:h-0.5 after:rounded after:bg-[var(--cinnabar)]'
      : 'text-[var(--ink-mid)] hover:text-[var(--ink-black)]'
  }`;

/** A navigation entry; the download page of the web site is a plain link. */
export function NavLink({ to, active, hidden, label }: { to: string; active: boolean; hidden: boolean; label: string }) {
  if (hidden) return null;
  if (to === DOWNLOAD_PATH) {
    return (
      <a href={downloadUrl()} className={itemClass(false)}>
        {label}
      </a>
    );
  }
  return (
    <Link to={to} className={itemClass(active)} aria-current={active ? 'page' : undefined}>
      {label}
    </Link>
  );
}

const menuClass = 'absolute z-40 mt-1 min-w-52 rounded-lg border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] py-1 shadow-lg';
const menuItemClass = 'block w-full px-3 py-1.5 text-left text-sm text-[var(--ink-strong)] hover:bg-[var(--ink-wash-strong)]';

export function DocsNavMenu({ active, label }: { active: boolean; label: string }) {
  const { open, setOpen, container } = usePopover();
  const links = useDocsLinks();
  return (
    <div ref={container} className="relative">
      <button type="button" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)} className={`${itemClass(active)} flex items-center gap-0.5`}>
        {label}
        <ChevronDown aria-hidden="true" className="h-3.5 w-3.5" />
      </button>
      {open && (
        <div role="menu" aria-label={label} className={`${menuClass} left-0`}>
          {links.map((link) => (
            <Link key={link.to} role="menuitem" to={link.to} className={menuItemClass} onClick={() => setOpen(false)}>
              {link.label}
            </Link>
          ))}
        </div>
      )}
    </div>
  );
}

/** "More": the folded items in navigation order; docs becomes a group of its links. */
export function NavOverflowMenu({
  label,
  hidden,
  pathname,
  labels,
}: {
  label: string;
  hidden: readonly NavItemKey[];
  pathname: string;
  labels: Record<NavItemKey, string>;
}) {
  const { open, setOpen, container } = usePopover();
  const docsLinks = useDocsLinks();
  if (hidden.length === 0) return null;
  const active = hidden.some((key) => isNavItemActive(key, pathname));
  return (
    <div ref={container} className="relative">
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        data-active={active || undefined}
        onClick={() => setOpen(!open)}
        className={`${itemClass(active)} flex items-center gap-0.5`}
      >
        {label}
        <MoreHorizontal aria-hidden="true" className="h-4 w-4" />
      </button>
      {open && (
        <div role="menu" aria-label={label} className={`${menuClass} right-0`}>
          {hidden.map((key) =>
            key === 'docs' ? (
              <div key={key} role="group" aria-label={labels.docs} className="border-t border-[var(--ink-line)] py-1 first:border-t-0">
                <p className="px-3 py-1 text-xs font-semibold text-[var(--ink-faint)]">{labels.docs}</p>
                {docsLinks.map((link) => (
                  <Link key={link.to} role="menuitem" to={link.to} className={menuItemClass} onClick={() => setOpen(false)}>
                    {link.label}
                  </Link>
                ))}
              </div>
            ) : key === 'download' ? (
              <a key={key} role="menuitem" href={downloadUrl()} className={menuItemClass} onClick={() => setOpen(false)}>
                {labels.download}
              </a>
            ) : (
              <Link key={key} role="menuitem" to={NAV_TARGETS[key]} className={menuItemClass} onClick={() => setOpen(false)}>
                {labels[key]}
              </Link>
            ),
          )}
        </div>
      )}
    </div>
  );
}
