import { AlertTriangle, Check, ChevronRight, Cloud, RefreshCw, WifiOff } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { isDesktopApp } from '../../frame/desktop/bridge';
import { useI18n } from '../../frame/i18n/I18nProvider';
import type { ConflictEntry } from './conflicts';
import { SyncConflictsDialog } from './SyncConflictsDialog';
import { desktopSyncEventName, IDLE_SUMMARY, type SyncSummary } from './summary';
import { syncStatusLabel, syncStatusLook, type SyncStatusLook } from './syncStatusLabel';

export const SYNC_PULL_CHECK_INTERVAL_MS = 30000;

type SyncApi = typeof import('./desktopSyncApi');
const loadSyncApi = (): Promise<SyncApi> => import('./desktopSyncApi');

const ignore = () => undefined;
const isOnline = () => navigator.onLine !== false;

const ICONS: Record<SyncStatusLook, typeof Cloud> = {
  attention: AlertTriangle,
  offline: WifiOff,
  syncing: RefreshCw,
  synced: Check,
  cloud: Cloud,
};

/**
 * The document the editor page shows. Its visible pane opens its own conflict
 * dialog for that document, so this one does not open a second for it.
 */
function documentInEditor(): string | null {
  const match = /^\/editor\/([^/]+)\/?$/.exec(window.location.pathname);
  if (!match) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return null;
  }
}

/** Whether the entries not listed before are all the editor's own document, whose pane shows them. */
function onlyTheEditorsConflictIsNew(list: ConflictEntry[], listedBefore: ReadonlySet<string>): boolean {
  const fresh = list.filter((entry) => !listedBefore.has(entry.docId));
  const inEditor = documentInEditor();
  return fresh.length > 0 && fresh.every((entry) => entry.docId === inEditor);
}

export interface DesktopSyncStatusProps {
  variant?: 'header' | 'panel';
}

/** The state of synchronisation, a forced run on click, and the conflict dialog; nothing outside the shell. */
export function DesktopSyncStatus({ variant = 'header' }: DesktopSyncStatusProps) {
  return isDesktopApp() ? <ShellSyncStatus variant={variant} /> : null;
}

function ShellSyncStatus({ variant }: Required<DesktopSyncStatusProps>) {
  const { t } = useI18n();
  const [summary, setSummary] = useState<SyncSummary>({ ...IDLE_SUMMARY });
  const [conflicts, setConflicts] = useState<ConflictEntry[]>([]);
  const [dialogOpen, setDialogOpen] = useState(false);
  const previousConflicts = useRef(0);
  const listedIds = useRef<ReadonlySet<string>>(new Set());
  const resolvingHere = useRef(false);
  const alive = useRef(true);

  // Lists are read as summaries and settles come in; only the latest read
  // may set what the dialog shows.
  const lastRead = useRef(0);
  const readList = useCallback(async (): Promise<ConflictEntry[] | null> => {
    const read = ++lastRead.current;
    const list = await (await loadSyncApi()).desktopListConflicts();
    return alive.current && read === lastRead.current ? list : null;
  }, []);

  const takeList = useCallback((list: ConflictEntry[]) => {
    listedIds.current = new Set(list.map((entry) => entry.docId));
    setConflicts(list);
    // Nothing left to choose: the dialog has no entry to show.
    if (list.length === 0) setDialogOpen(false);
  }, []);

  /** "grown": open unless only the editor's own document is new; "asked": the user asked, open. */
  const loadConflicts = useCallback(
    async (open: 'grown' | 'asked' | false) => {
      const list = await readList();
      if (!list) return;
      const editorShowsIt = open === 'grown' && onlyTheEditorsConflictIsNew(list, listedIds.current);
      takeList(list);
      if (open && list.length > 0 && !editorShowsIt) setDialogOpen(true);
    },
    [readList, takeList],
  );

  const show = useCallback((next: SyncSummary) => {
    if (alive.current) setSummary(next);
  }, []);

  useEffect(() => {
    alive.current = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const takeSummary = (next: SyncSummary) => {
      show(next);
      const grew = next.conflicts > previousConflicts.current;
      previousConflicts.current = next.conflicts;
      if (next.conflicts > 0) {
        loadConflicts(grew ? 'grown' : false).catch(ignore);
      } else if (listedIds.current.size > 0) {
        lastRead.current += 1;
        takeList([]);
      }
    };
    // A conflict settled in another dialog (an editor's) leaves this list and the count.
    const afterSettledElsewhere = async () => {
      if (resolvingHere.current) return;
      const list = await readList();
      if (!list) return;
      takeList(list);
      const next = await (await loadSyncApi()).desktopSyncSummary();
      if (!alive.current) return;
      previousConflicts.current = next.conflicts;
      show(next);
    };
    let stopFollowingSettles: (() => void) | undefined;
    loadSyncApi()
      .then((api) => {
        if (alive.current) stopFollowingSettles = api.onDesktopConflictSettled(() => afterSettledElsewhere().catch(ignore));
      })
      .catch(ignore);
    const onSync = (event: Event) => takeSummary((event as CustomEvent<SyncSummary>).detail);
    const pullCheck = () => {
      if (!alive.current || !isOnline() || document.visibilityState !== 'visible') return;
      loadSyncApi()
        .then((api) => api.desktopCheckRemoteUpdates())
        .catch(ignore);
    };
    const onOnline = () => {
      loadSyncApi()
        .then(async (api) => {
          await api.desktopInitializeSync({ retryFailed: true });
          await api.desktopCheckRemoteUpdates();
          await api.syncDesktopNow({ onlyIfPending: true });
        })
        .catch(ignore);
    };
    const arm = () => {
      timer = setTimeout(() => {
        pullCheck();
        arm();
      }, SYNC_PULL_CHECK_INTERVAL_MS);
    };

    window.addEventListener(desktopSyncEventName(), onSync);
    window.addEventListener('online', onOnline);
    window.addEventListener('focus', pullCheck);
    document.addEventListener('visibilitychange', pullCheck);
    arm();
    loadSyncApi()
      .then(async (api) => {
        const first = await api.desktopSyncSummary();
        if (!alive.current) return;
        takeSummary(first);
        if (isOnline()) await api.desktopInitializeSync();
      })
      .catch(ignore)
      .finally(pullCheck);

    return () => {
      alive.current = false;
      stopFollowingSettles?.();
      clearTimeout(timer);
      window.removeEventListener(desktopSyncEventName(), onSync);
      window.removeEventListener('online', onOnline);
      window.removeEventListener('focus', pullCheck);
      document.removeEventListener('visibilitychange', pullCheck);
    };
  }, [loadConflicts, readList, show, takeList]);

  const onClick = () => {
    if (summary.conflicts > 0) {
      loadConflicts('asked').catch(ignore);
      return;
    }
    loadSyncApi()
      .then((api) => api.syncDesktopNow({ force: true }))
      .then(show)
      .catch(ignore);
  };

  const resolve = async (docId: string, choice: 'local' | 'remote') => {
    const api = await loadSyncApi();
    resolvingHere.current = true;
    try {
      await api.resolveDesktopConflict(docId, choice);
    } finally {
      resolvingHere.current = false;
    }
    const list = await readList();
    if (!list) return;
    takeList(list);
    if (list.length > 0) return;
    show(await api.syncDesktopNow());
  };

  const label = syncStatusLabel(summary, t);
  const look = syncStatusLook(summary);
  const Icon = ICONS[look];
  const tone = look === 'attention' ? 'text-[var(--cinnabar)]' : 'text-[var(--ink-mid)]';
  const icon = <Icon aria-hidden="true" className={`h-4 w-4 shrink-0 ${look === 'syncing' ? 'animate-spin' : ''}`} />;

  return (
    <>
      {variant === 'header' ? (
        <button
          type="button"
          title={label}
          aria-label={label}
          className={`inline-flex items-center gap-1.5 rounded-full px-2.5 py-1 text-xs hover:bg-[var(--ink-wash-strong)] ${tone}`}
          onClick={onClick}
        >
          {icon}
          <span className="hidden lg:inline">{label}</span>
        </button>
      ) : (
        <button
          type="button"
          title={label}
          aria-label={label}
          className={`flex w-full items-center gap-2 rounded-lg border border-[var(--ink-line)] px-3 py-2 text-left text-sm hover:bg-[var(--ink-wash-strong)] ${tone}`}
          onClick={onClick}
        >
          {icon}
          <span className="flex-1">{label}</span>
          <ChevronRight aria-hidden="true" className="h-4 w-4" />
        </button>
      )}
      <SyncConflictsDialog
        open={dialogOpen}
        conflicts={conflicts}
        texts={t.desktopSync}
        onClose={() => setDialogOpen(false)}
        onResolve={(docId, choice) => {
          resolve(docId, choice).catch(ignore);
        }}
      />
    </>
  );
}
