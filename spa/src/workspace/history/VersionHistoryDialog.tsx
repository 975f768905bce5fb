import { Loader2 } from 'lucide-react';
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import type { Document } from '../../frame/api/operations/library';
import { getDocumentVersion, listDocumentVersions, type DocumentVersion } from '../../frame/api/operations/versions';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { ModalFrame, PrimaryButton, SECONDARY_BUTTON } from '../ModalFrame';
import { DiffRows } from './DiffRows';
import { buildLineDiff } from './lineDiff';
import { isRevisionConflict, restoreVersion } from './restoreVersion';

export interface HistoryDocument {
  docId: string;
  title: string;
  content: string;
  revision: number;
}

export interface VersionHistoryDialogProps {
  document: HistoryDocument;
  onRestore: (document: Document) => void;
  onClose: () => void;
}

interface ComparisonTarget {
  revision: number | 'current';
  title: string;
  content: string;
}

const currentTarget = (document: HistoryDocument): ComparisonTarget => ({ revision: 'current', title: document.title, content: document.content });

/** Lists the versions the service keeps, compares one line by line and restores it. */
export function VersionHistoryDialog({ document, onRestore, onClose }: VersionHistoryDialogProps) {
  const { t, locale } = useI18n();
  const texts = t.editor;
  const titleId = useId();

  const [versions, setVersions] = useState<DocumentVersion[] | null>(null);
  const [selected, setSelected] = useState<DocumentVersion | null>(null);
  const [target, setTarget] = useState<ComparisonTarget>(() => currentTarget(document));
  const [loadingTarget, setLoadingTarget] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Bumped by every selection and comparison request; an answer for an older value is void.
  const request = useRef(0);
  const diffArea = useRef<HTMLDivElement>(null);
  const live = useRef(true);
  useEffect(() => () => void (live.current = false), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  useEffect(() => {
    const ticket = ++request.current;
    (async () => {
      const { versions: listed } = await listDocumentVersions(document.docId);
      const first = listed.length > 0 ? (await getDocumentVersion(document.docId, listed[0].revision)).version : null;
      if (!live.current || ticket !== request.current) return;
      setVersions(listed);
      setSelected(first);
    })().catch(() => {
      if (!live.current) return;
      setVersions([]);
      setError(texts.historyLoadFailed);
    });
    // Opened once per document; a new document remounts the dialog.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [document.docId]);

  const select = async (version: DocumentVersion) => {
    const ticket = ++request.current;
    setLoadingTarget(false);
    setError(null);
    try {
      const { version: full } = await getDocumentVersion(document.docId, version.revision);
      if (!live.current || ticket !== request.current) return;
      setSelected(full);
      setTarget((current) => (current.revision === full.revision ? currentTarget(document) : current));
    } catch {
      if (live.current && ticket === request.current) setError(texts.historyLoadFailed);
    }
  };

  const compareWith = async (value: string) => {
    const ticket = ++request.current;
    if (value === 'current') {
      setLoadingTarget(false);
      setTarget(currentTarget(document));
      return;
    }
    const revision = Number(value);
    if (!Number.isSafeInteger(revision) || revision <= 0) return;
    setLoadingTarget(true);
    try {
      const { version } = await getDocumentVersion(document.docId, revision);
      if (!live.current || ticket !== request.current) return;
      setTarget({ revision, title: version.title, content: version.content ?? '' });
    } catch {
      if (live.current && ticket === request.current) setError(texts.historyLoadFailed);
    } finally {
      if (live.current && ticket === request.current) setLoadingTarget(false);
    }
  };

  const restore = async () => {
    if (!selected) return;
    setRestoring(true);
    setError(null);
    try {
      const restored = await restoreVersion(document.docId, selected.revision, document.revision);
      if (live.current) onRestore(restored);
    } catch (failure) {
      if (live.current) setError(isRevisionConflict(failure) ? texts.historyConflict : texts.historyRestoreFailed);
    } finally {
      if (live.current) setRestoring(false);
    }
  };

  const diff = useMemo(() => (selected ? buildLineDiff(selected.content ?? '', target.content) : null), [selected, target]);
  const untitled = (title: string) => title || texts.untitled;
  const formatTime = (iso: string) => {
    const time = iso ? new Date(iso) : null;
    return time && !Number.isNaN(time.getTime()) ? time.toLocaleString(locale) : '—';
  };

  const body = () => {
    if (versions === null) return <p className="p-4 text-sm">{texts.loading}</p>;
    if (versions.length === 0 && !error) return <p className="p-4 text-sm">{texts.historyEmpty}</p>;
    if (versions.length === 0) return null;
    return (
      <div className="grid min-h-0 flex-1 grid-cols-[16rem_1fr] gap-3">
        <ul className="min-h-0 overflow-auto border-r border-[var(--ink-line)] pr-2" aria-label={texts.historyTitle}>
          {versions.map((version) => (
            <li key={version.revision}>
              <button
                type="button"
                aria-pressed={selected?.revision === version.revision}
                className={`w-full rounded-md px-2 py-1.5 text-left text-sm ${selected?.revision === version.revision ? 'bg-[var(--ink-wash-strong)]' : 'hover:bg-[var(--ink-wash)]'}`}
                onClick={() => void select(version)}
              >
                <span className="font-semibold">#{version.revision}</span> {untitled(version.title)}
                <span className="block text-xs text-[var(--ink-mid)]">
                  {formatTime(version.createdAt)} · {texts.historySource[version.source] ?? version.source}
                  {version.safetySnapshot ? ` · ${texts.historySafetySnapshot}` : ''}
                </span>
              </button>
            </li>
          ))}
        </ul>
        <div className="flex min-h-0 flex-col">
          <div className="mb-2 flex items-center gap-2 text-sm">
            <label className="flex items-center gap-2">
              {texts.historyCompareWith}
              <select
                value={String(target.revision)}
                disabled={loadingTarget}
                onChange={(event) => void compareWith(event.target.value)}
                className="rounded border border-[var(--ink-line)] bg-transparent px-1 py-0.5"
              >
                <option value="current">{texts.historyCurrent}</option>
                {versions
                  .filter((version) => version.revision !== selected?.revision)
                  .map((version) => (
                    <option key={version.revision} value={String(version.revision)}>
                      #{version.revision} · {untitled(version.title)}
                    </option>
                  ))}
              </select>
            </label>
            {loadingTarget ? (
              <span className="flex items-center gap-1 text-[var(--ink-mid)]">
                <Loader2 aria-hidden="true" className="h-3 w-3 animate-spin" />
                {texts.historyLoadingDiff}
              </span>
            ) : (
              diff && <span className="text-[var(--ink-mid)]" data-testid="history-counts">+{diff.added} / −{diff.removed}</span>
            )}
          </div>
          <div ref={diffArea} className="min-h-0 flex-1 overflow-auto rounded border border-[var(--ink-line)] [overflow-anchor:none]" data-testid="history-diff">
            {diff && !diff.changed && selected?.title === target.title ? (
              <p className="p-3 text-sm">{texts.historyNoChanges}</p>
            ) : (
              diff && (
                <>
                  {selected && selected.title !== target.title && (
                    <p className="border-b border-[var(--ink-line)] p-2 text-sm">
                      {formatMessage(texts.historyTitleChanged, { before: untitled(selected.title), after: untitled(target.title) })}
                    </p>
                  )}
                  <DiffRows rows={diff.lines} omittedText={texts.historyLinesOmitted} scroller={diffArea} />
                </>
              )
            )}
          </div>
        </div>
      </div>
    );
  };

  return (
    <ModalFrame labelledBy={titleId} className="flex h-[80vh] w-full max-w-5xl flex-col" onDismiss={onClose}>
        <h2 id={titleId} className="text-lg font-semibold">
          {texts.historyTitle}
        </h2>
        <p className="mb-3 text-sm text-[var(--ink-mid)]">{texts.historyDescription}</p>
        {body()}
        {error && (
          <p role="alert" className="mt-2 text-sm text-red-700">
            {error}
          </p>
        )}
        <div className="mt-3 flex justify-end gap-2">
          <button type="button" className={SECONDARY_BUTTON} onClick={onClose}>
            {texts.shareClose}
          </button>
          <PrimaryButton busy={restoring} disabled={!selected || restoring} onClick={() => void restore()}>
            {texts.restoreVersion}
          </PrimaryButton>
        </div>
    </ModalFrame>
  );
}
