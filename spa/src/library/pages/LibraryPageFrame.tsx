import { Link } from '@tanstack/react-router';
import type { ReactNode } from 'react';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { PageContainer } from '../../frame/layout/PageContainer';
import { useSession } from '../../frame/query/session';
import type { SessionUser } from '../../frame/api/operations/auth';
import { isDesktopApp } from '../../frame/desktop/bridge';
import { DESKTOP_LOCAL_ACCOUNT_ID, isDesktopLocalModeSelected } from '../localMode/localMode';

function LibraryPageWidth({ children }: { children: ReactNode }) {
  return <PageContainer className="py-8">{children}</PageContainer>;
}

/** Renders its page only for a signed-in user: "Loading…" first, a sign-in hint without a user. */
export function SignedInPage({ children }: { children: (user: SessionUser) => ReactNode }) {
  const { t } = useI18n();
  const session = useSession();
  const user = session.data?.user ?? null;
  if (session.isPending) {
    return (
      <LibraryPageWidth>
        <p role="status" className="py-24 text-center text-[var(--ink-mid)]">
          {t.dashboard.loading}
        </p>
      </LibraryPageWidth>
    );
  }
  if (!user) {
    return (
      <LibraryPageWidth>
        <div className="mx-auto max-w-md py-24 text-center">
          <h1 className="text-xl font-semibold text-[var(--ink-black)]">{t.dashboard.loginRequired}</h1>
          <p className="mt-2 text-sm text-[var(--ink-mid)]">{t.dashboard.loginRequiredHint}</p>
          <Link to="/login" className="mt-6 inline-block rounded-md bg-[var(--cinnabar)] px-4 py-2 text-sm text-white">
            {t.dashboard.goLogin}
          </Link>
        </div>
      </LibraryPageWidth>
    );
  }
  return <LibraryPageWidth>{children(user)}</LibraryPageWidth>;
}

/** Title, accent rule and subtitle of a library page, with its actions on the right. */
export function LibraryPageHeader({ title, subtitle, actions }: { title: string; subtitle: string; actions?: ReactNode }) {
  return (
    <header className="mb-6 flex flex-wrap items-end justify-between gap-4">
      <div className="min-w-0">
        <h1 className="text-2xl font-semibold text-[var(--ink-black)]">{title}</h1>
        <div aria-hidden="true" className="mt-2 h-0.5 w-12 rounded-full bg-[var(--cinnabar)]" />
        <p className="mt-3 text-sm text-[var(--ink-mid)]">{subtitle}</p>
      </div>
      {actions ? <div className="flex flex-wrap items-center gap-2">{actions}</div> : null}
    </header>
  );
}

/** A quiet text action beside a page's title, such as a link to another list. */
export const QUIET_ACTION_CLASS = 'inline-flex items-center gap-1.5 rounded-md px-3 py-1.5 text-sm hover:bg-[var(--ink-wash-strong)]';
export const ROW_CLASS = 'flex items-center gap-3 px-4 py-3';
/**
 * A row of a list that renders all its rows: the browser skips those off screen. A windowed list
 * keeps plain rows, since skipping would lay each row out again in the frame after it came into view.
 */
export const SKIPPABLE_ROW_CLASS = `${ROW_CLASS} [contain-intrinsic-size:auto_3.25rem] [content-visibility:auto]`;
export const DASHED_PANEL_CLASS = 'rounded-xl border border-dashed border-[var(--ink-line)] px-6 py-12 text-center text-sm text-[var(--ink-mid)]';

/** Whether the page shows the local library: the shell with its local user, or local mode chosen. */
export function showsLocalLibrary(user: SessionUser): boolean {
  return isDesktopApp() && (user.authUserId === DESKTOP_LOCAL_ACCOUNT_ID || isDesktopLocalModeSelected());
}
