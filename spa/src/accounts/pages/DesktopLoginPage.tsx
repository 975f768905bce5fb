import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { Loader2 } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { loadDesktopStore } from '../../frame/api/desktopStore';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { queryKeys } from '../../frame/query/keys';
import { prefetchActiveEditorTab, readActiveEditorTab } from '../../frame/query/library';
import type { SessionData } from '../../frame/query/session';
import { routeComponents } from '../../frame/routes/routeComponents';
import { loadDesktopWorkspace } from '../../library/pages/desktopWorkspaceModule';
import { BrandLogo } from '../../frame/ui/components/BrandLogo';
import { Card } from '../../frame/ui/components/Card';
import { PaperBackdrop } from '../../frame/ui/components/PaperBackdrop';
import {
  beginDesktopAuthorization,
  cancelDesktopAuthorization,
  DESKTOP_AUTH_ERROR_EVENT,
  DESKTOP_AUTH_STALE_EVENT,
  DESKTOP_AUTHENTICATED_EVENT,
} from '../desktopAuth/authorization';
import { LocalModeCard } from './LocalModeCard';

export const SIGN_IN_WAIT_MS = 300_000;

/**
 * The editor's code, most of the page's, is read once a password is being typed and while the
 * key is derived off the page thread, rather than after the click that opens the editor. Not
 * before: reading it as the screen shows would hold up the form's own start. Its Markdown
 * reader then warms up in idle moments, ahead of the restored tab's body. The signed-in home,
 * where the library opens, comes with it.
 */
function preloadEditor(): void {
  void loadDesktopWorkspace().catch(() => undefined);
  void routeComponents.EditorPage.preload?.()?.catch(() => undefined);
  void import('../../editor/markdown/editorReaderWarmUp').then(({ warmUpEditorReading }) => warmUpEditorReading()).catch(() => undefined);
}

/** The desktop sign-in screen: the browser sign-in beside the encrypted local library. */
export function DesktopLoginPage() {
  const { t } = useI18n();
  const texts = t.desktopAuth;
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [error, setError] = useState<string | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [busy, setBusy] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const stopTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  // The restored tab is read through the offline store as soon as the library opens. Its code is
  // small and asked for as the screen shows: asked for with the editor's, it waited behind it.
  useEffect(() => void loadDesktopStore().catch(() => undefined), []);

  useEffect(() => {
    const authenticated = () => {
      stopTimer();
      setWaiting(false);
    };
    const failed = () => {
      stopTimer();
      setWaiting(false);
      setError(texts.failed);
    };
    const stale = () => setError(texts.staleCallback);
    window.addEventListener(DESKTOP_AUTHENTICATED_EVENT, authenticated);
    window.addEventListener(DESKTOP_AUTH_ERROR_EVENT, failed);
    window.addEventListener(DESKTOP_AUTH_STALE_EVENT, stale);
    return () => {
      window.removeEventListener(DESKTOP_AUTHENTICATED_EVENT, authenticated);
      window.removeEventListener(DESKTOP_AUTH_ERROR_EVENT, failed);
      window.removeEventListener(DESKTOP_AUTH_STALE_EVENT, stale);
      stopTimer();
    };
  }, [texts, stopTimer]);

  const signIn = async () => {
    // The signed-in home shows once the browser's sign-in comes back.
    void loadDesktopWorkspace().catch(() => undefined);
    setError(null);
    setWaiting(true);
    setBusy(true);
    try {
      await beginDesktopAuthorization();
    } catch {
      setWaiting(false);
      setError(texts.failed);
      return;
    } finally {
      setBusy(false);
    }
    queryClient.setQueryData<SessionData>(queryKeys.session, (old) => ({ user: null, revocationVersion: old?.revocationVersion ?? 0 }));
    stopTimer();
    timer.current = setTimeout(() => {
      timer.current = null;
      void cancelDesktopAuthorization().catch(() => undefined);
      setWaiting(false);
      setError(texts.timeout);
    }, SIGN_IN_WAIT_MS);
  };

  const runLocalMode = async (action: () => Promise<void>) => {
    setError(null);
    setBusy(true);
    preloadEditor();
    try {
      await action();
    } catch {
      return; // the card has shown its error
    } finally {
      setBusy(false);
    }
    stopTimer();
    setWaiting(false);
    // The restored tab's document is read while the page moves on, rather than once the editor asks
    // for it, and asked for before the signed-in pages take the page's thread to draw: the tab set
    // is read first, a moment with the page otherwise idle. The reads are cached once the session
    // is read again, as the new session's account drops every query.
    const restoredTab = readActiveEditorTab();
    await restoredTab.tabs.catch(() => undefined);
    await queryClient.invalidateQueries({ queryKey: queryKeys.session });
    void prefetchActiveEditorTab(queryClient, restoredTab);
    if (window.location.pathname !== '/') await navigate({ to: '/' });
  };

  return (
    <main className="relative min-h-[80vh] px-6 py-16" onInputCapture={preloadEditor}>
      <PaperBackdrop withCinnabar />
      <div className="relative mx-auto flex max-w-4xl flex-col gap-6 md:flex-row">
        <Card className="flex flex-1 flex-col gap-4 p-6">
          <BrandLogo className="h-8 w-8" />
          <p className="text-xs font-semibold tracking-widest text-[var(--ink-faint)] uppercase">{texts.eyebrow}</p>
          <h1 className="text-2xl text-[var(--ink-black)]">{texts.title}</h1>
          <p className="text-sm text-[var(--ink-mid)]">{texts.description}</p>
          <button
            type="button"
            onClick={() => void signIn()}
            disabled={busy}
            className="mt-auto inline-flex items-center justify-center gap-2 rounded-md bg-[var(--ink-black)] px-4 py-2 text-sm text-[var(--ink-paper)] disabled:opacity-50"
          >
            {waiting ? (
              <>
                <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" />…
              </>
            ) : (
              texts.signIn
            )}
          </button>
        </Card>
        <LocalModeCard busy={busy} onRun={runLocalMode} onError={setError} />
      </div>
      {error && (
        <p role="alert" className="relative mx-auto mt-6 max-w-4xl text-sm text-[var(--cinnabar)]">
          {error}
        </p>
      )}
    </main>
  );
}
