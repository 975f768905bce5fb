import { Link } from '@tanstack/react-router';
import { HardDrive } from 'lucide-react';
import type { SessionUser } from '../api/operations/auth';
import { formatMessage } from '../i18n/formatMessage';
import { useI18n } from '../i18n/I18nProvider';
import { useStorageUsage } from '../query/library';
import { matchesRoute } from '../routes/routeMatching';
import { UserAvatar } from '../ui/components/UserAvatar';
import { formatBytes } from '../ui/formatBytes';
import { storageUsageLevel } from '../ui/storageUsageLevel';
import { usePopover } from './usePopover';

export interface UserMenuActions {
  checkForUpdates(): void;
  enterLocalMode(): void;
  useAccount(): void;
  showShortcuts(): void;
  signOut(): void;
  lockLocalMode(): void;
}

export function displayName(user: SessionUser): string {
  return user.nickname || user.username || user.email;
}

const entryClass = 'block w-full px-4 py-2 text-left text-sm hover:bg-[var(--ink-wash-strong)]';

/** Only mounted while the menu is open, so the usage is asked for only then. */
function StorageBlock() {
  const { t, locale } = useI18n();
  const usage = useStorageUsage(true);
  let body;
  if (usage.isPending) body = <p className="text-xs text-[var(--ink-mid)]">{t.storage.loading}</p>;
  else if (usage.isError || !usage.data) body = <p className="text-xs text-[var(--cinnabar)]">{t.storage.loadFailed}</p>;
  else {
    const { usedBytes, quotaBytes } = usage.data;
    const level = storageUsageLevel(usedBytes, quotaBytes);
    const percent = quotaBytes > 0 ? Math.min(100, (usedBytes / quotaBytes) * 100) : 100;
    body = (
      <>
        <p className="text-xs text-[var(--ink-mid)]">
          {formatMessage(t.storage.usedOf, { used: formatBytes(usedBytes, locale), quota: formatBytes(quotaBytes, locale) })}
        </p>
        <div className="mt-1.5 h-1.5 overflow-hidden rounded-full bg-[var(--ink-line)]" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(percent)} data-level={level}>
          <div className={`h-full rounded-full ${level === 'normal' ? 'bg-[var(--ink-mid)]' : 'bg-[var(--cinnabar)]'}`} style={{ width: `${percent}%` }} />
        </div>
      </>
    );
  }
  return (
    <div className="border-b border-[var(--ink-line)] px-4 py-3">
      <p className="mb-1 flex items-center gap-1.5 text-xs font-semibold text-[var(--ink-strong)]">
        <HardDrive aria-hidden="true" className="h-3.5 w-3.5" />
        {t.storage.title}
      </p>
      {body}
    </div>
  );
}

export function UserMenu({
  user,
  localMode,
  desktop,
  pathname,
  actions,
}: {
  user: SessionUser;
  localMode: boolean;
  desktop: boolean;
  pathname: string;
  actions: UserMenuActions;
}) {
  const { t } = useI18n();
  const { open, setOpen, container } = usePopover();
  const name = localMode ? t.desktopLocalMode.badge : displayName(user);
  const choose = (action: () => void) => () => {
    setOpen(false);
    action();
  };
  const routeLink = (to: string, label: string) => {
    const current = matchesRoute(pathname, to);
    return (
      <Link
        key={to}
        to={to}
        role="menuitem"
        onClick={() => setOpen(false)}
        aria-current={current ? 'page' : undefined}
        className={`${entryClass} ${current ? 'text-[var(--cinnabar)]' : 'text-[var(--ink-strong)]'}`}
      >
        {label}
      </Link>
    );
  };
  const actionEntry = (label: string, action: () => void, hint?: string) => (
    <button key={label} type="button" role="menuitem" onClick={choose(action)} className={`${entryClass} flex items-center justify-between text-[var(--ink-strong)]`}>
      {label}
      {hint && <span className="text-xs text-[var(--ink-faint)]">{hint}</span>}
    </button>
  );

  return (
    <div ref={container} className="relative">
      <button
        type="button"
        aria-label={t.nav.userMenu}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="flex items-center gap-2 rounded-md px-1.5 py-1 text-sm text-[var(--ink-strong)] hover:bg-[var(--ink-wash-strong)]"
      >
        <UserAvatar name={displayName(user)} avatarUrl={user.avatarUrl} size={26} />
        <span className="hidden max-w-32 truncate sm:inline">{name}</span>
      </button>
      {open && (
        <div role="menu" aria-label={t.nav.userMenu} className="absolute right-0 z-40 mt-1 w-72 overflow-hidden rounded-lg border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] shadow-lg">
          <div className="flex items-center gap-3 border-b border-[var(--ink-line)] px-4 py-3">
            {localMode ? (
              <span aria-hidden="true" className="inline-flex h-9 w-9 items-center justify-center rounded-full bg-[var(--cinnabar-soft)] text-[var(--cinnabar)]">
                <HardDrive className="h-5 w-5" />
              </span>
            ) : (
              <UserAvatar name={displayName(user)} avatarUrl={user.avatarUrl} size={36} />
            )}
            <div className="min-w-0">
              <p className="truncate text-sm font-semibold text-[var(--ink-black)]">{name}</p>
              {!localMode && user.email && user.email !== name && <p className="truncate text-xs text-[var(--ink-mid)]">{user.email}</p>}
            </div>
          </div>
          {!localMode && <StorageBlock />}
          <div className="py-1">
            {!localMode && routeLink('/settings', t.nav.settings)}
            {routeLink('/space', t.nav.space)}
            {routeLink('/repositories', t.agentWorkspace.publicRepositories)}
            {routeLink('/documents', t.nav.documents)}
            {routeLink('/trash', t.nav.trash)}
            {!localMode && user.isAdmin && routeLink('/admin', t.nav.admin)}
          </div>
          <div className="border-t border-[var(--ink-line)] py-1">
            {desktop && !localMode && actionEntry(t.desktopUpdate.check, actions.checkForUpdates)}
            {desktop && !localMode && actionEntry(t.desktopLocalMode.enterLocalMode, actions.enterLocalMode)}
            {localMode && actionEntry(t.desktopLocalMode.useAccount, actions.useAccount)}
            {actionEntry(t.keyboardShortcuts.title, actions.showShortcuts, '⌘/Ctrl+/')}
            {localMode ? actionEntry(t.desktopLocalMode.lock, actions.lockLocalMode) : actionEntry(t.nav.logout, actions.signOut)}
          </div>
        </div>
      )}
    </div>
  );
}
