import { Loader2 } from 'lucide-react';
import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { documentThemeLabel } from '../../editor/themes/documentThemes';
import type { Document } from '../../frame/api/operations/library';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { ModalFrame, PrimaryButton, SECONDARY_BUTTON } from '../ModalFrame';
import { fieldsOf, type SavedSnapshot, type SnapshotPatch } from '../savedSnapshot';

/** Where the dialog reads the other copy and how it settles the conflict (browser or shell). */
export interface ConflictSource {
  /** The latest version for the right column. */
  load: () => Promise<Document>;
  /** Takes the loaded version; answers the document the editor should show. */
  acceptRemote: (loaded: Document) => Promise<Document>;
  /** Saves the merged fields over the loaded version; false when it moved on meanwhile. */
  saveMerged: (loaded: Document, fields: Required<SnapshotPatch>) => Promise<boolean>;
}

export interface ConflictDialogProps {
  local: SavedSnapshot;
  source: ConflictSource;
  onAcceptRemote: (document: Document) => void;
  /** Called after the merged draft was saved. */
  onMerged: () => void;
  onClose: () => void;
}

/** Shows the local draft beside the latest version; the user keeps one or saves a merge. */
export function ConflictDialog({ local, source, onAcceptRemote, onMerged, onClose }: ConflictDialogProps) {
  const { t } = useI18n();
  const texts = t.editor;
  const titleId = useId();

  const [draft, setDraft] = useState<Required<SnapshotPatch>>(() => fieldsOf(local));
  const [remote, setRemote] = useState<Document | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => () => void (live.current = false), []);

  const load = useCallback(async () => {
    try {
      const loaded = await source.load();
      if (live.current) setRemote(loaded);
      return true;
    } catch {
      return false;
    }
  }, [source]);

  useEffect(() => {
    void load().then((loaded) => live.current && !loaded && setLoadFailed(true));
  }, [load]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const failed = async () => {
    setError(texts.conflictSaveFailed);
    await load();
  };

  const useRemote = async () => {
    if (!remote) return;
    setBusy(true);
    setError(null);
    try {
      const accepted = await source.acceptRemote(remote);
      if (live.current) onAcceptRemote(accepted);
    } catch {
      if (live.current) await failed();
    } finally {
      if (live.current) setBusy(false);
    }
  };

  const saveMerged = async () => {
    if (!remote) return;
    setBusy(true);
    setError(null);
    try {
      const saved = await source.saveMerged(remote, draft);
      if (!live.current) return;
      if (saved) onMerged();
      else await failed();
    } catch {
      if (live.current) await failed();
    } finally {
      if (live.current) setBusy(false);
    }
  };

  const themeLabel = (theme: string) => (theme ? documentThemeLabel(theme, texts.wechatThemeNames) : texts.themeNone);
  const field = 'w-full rounded border border-[var(--ink-line)] bg-transparent px-2 py-1';

  return (
    <ModalFrame labelledBy={titleId} className="flex h-[85vh] w-full max-w-6xl flex-col" onDismiss={onClose}>
        {loadFailed ? (
          <p role="alert" className="text-sm text-red-700">
            {texts.conflictLoadFailed}
          </p>
        ) : !remote ? (
          <p className="flex items-center gap-2 text-sm">
            <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" />
            {texts.loading}
          </p>
        ) : (
          <>
            <h2 id={titleId} className="text-lg font-semibold">
              {texts.conflictTitle}
            </h2>
            <p className="mb-3 text-sm text-[var(--ink-mid)]">{texts.conflictDescription}</p>
            <div className="grid min-h-0 flex-1 grid-cols-2 gap-4">
              <section className="flex min-h-0 flex-col gap-2">
                <h3 className="font-semibold">{texts.localDraft}</h3>
                <input className={field} aria-label={texts.titlePlaceholder} value={draft.title} disabled={busy} onChange={(event) => setDraft({ ...draft, title: event.target.value })} />
                <span className="text-xs text-[var(--ink-mid)]">{themeLabel(draft.theme)}</span>
                <textarea
                  className={`${field} min-h-0 flex-1 font-mono text-xs`}
                  aria-label={texts.localDraft}
                  value={draft.content}
                  disabled={busy}
                  onChange={(event) => setDraft({ ...draft, content: event.target.value })}
                />
              </section>
              <section className="flex min-h-0 flex-col gap-2">
                <h3 className="font-semibold">{texts.remoteVersion}</h3>
                <input className={field} aria-label={`${texts.remoteVersion}: ${texts.titlePlaceholder}`} value={remote.title} readOnly />
                <span className="text-xs text-[var(--ink-mid)]">{themeLabel(remote.theme ?? '')}</span>
                <textarea className={`${field} min-h-0 flex-1 font-mono text-xs`} aria-label={texts.remoteVersion} value={remote.content} readOnly />
              </section>
            </div>
          </>
        )}
        {error && (
          <p role="alert" className="mt-2 text-sm text-red-700">
            {error}
          </p>
        )}
        <div className="mt-3 flex justify-end gap-2">
          <button type="button" className={SECONDARY_BUTTON} onClick={onClose}>
            {texts.shareClose}
          </button>
          {remote && (
            <>
              <button type="button" disabled={busy} className="rounded-md border border-[var(--ink-line)] px-3 py-1.5 text-sm" onClick={() => void useRemote()}>
                {texts.useRemote}
              </button>
              <PrimaryButton busy={busy} disabled={busy} onClick={() => void saveMerged()}>
                {texts.saveMerged}
              </PrimaryButton>
            </>
          )}
        </div>
    </ModalFrame>
  );
}
