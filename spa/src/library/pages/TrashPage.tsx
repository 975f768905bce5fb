import { Link } from '@tanstack/react-router';
import { ArrowLeft, FileText, Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { SessionUser } from '../../frame/api/operations/auth';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { usePermanentlyDeleteDocument, useRestoreTrashedDocument, useTrashedDocuments } from '../../frame/query/library';
import type { TrashedDocument } from '../offline/types';
import { formatLocalDate } from './libraryDates';
import { DASHED_PANEL_CLASS, LibraryPageHeader, QUIET_ACTION_CLASS, SKIPPABLE_ROW_CLASS, showsLocalLibrary, SignedInPage } from './LibraryPageFrame';
import { askPermanentDeletion } from './permanentDeletion';

function TrashList({ user }: { user: SessionUser }) {
  const { t, locale } = useI18n();
  const trash = useTrashedDocuments();
  const restore = useRestoreTrashedDocument();
  const remove = usePermanentlyDeleteDocument();
  const [failed, setFailed] = useState(false);
  const localLibrary = showsLocalLibrary(user);

  const run = async (action: () => Promise<unknown>) => {
    setFailed(false);
    try {
      await action();
    } catch {
      setFailed(true);
    }
  };
  const restoreDocument = (document: TrashedDocument) => run(() => restore.mutateAsync(document.docId));
  const deleteDocument = (document: TrashedDocument) =>
    run(async () => {
      const confirmation = await askPermanentDeletion(document.title, t.trashPage);
      if (confirmation !== null) await remove.mutateAsync({ docId: document.docId, confirmation });
    });

  if (trash.isPending) return <p className="py-12 text-center text-[var(--ink-mid)]">{t.editor.loading}</p>;
  if (trash.isError) {
    return (
      <p role="alert" className="py-12 text-center text-[var(--cinnabar)]">
        {t.trashPage.loadFailed}
      </p>
    );
  }
  return (
    <>
      {failed ? (
        <p role="alert" className="mb-4 text-sm text-[var(--cinnabar)]">
          {t.trashPage.actionFailed}
        </p>
      ) : null}
      {trash.data.length === 0 ? (
        <div className={DASHED_PANEL_CLASS}>
          <Trash2 aria-hidden="true" className="mx-auto mb-3 h-6 w-6" />
          <p>{t.trashPage.empty}</p>
        </div>
      ) : (
        <ul className="divide-y divide-[var(--ink-line)] rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)]">
          {trash.data.map((document) => (
            <li key={document.docId} className={SKIPPABLE_ROW_CLASS}>
              <FileText aria-hidden="true" className="h-4 w-4 shrink-0 text-[var(--ink-mid)]" />
              <div className="min-w-0 flex-1">
                <p className="truncate font-medium text-[var(--ink-black)]">{document.title.trim() || t.editor.untitled}</p>
                <p className="text-xs text-[var(--ink-mid)]">
                  {localLibrary
                    ? t.desktopLocalMode.trashRetention
                    : formatMessage(t.trashPage.deletesOn, { date: formatLocalDate(document.deletesAt, locale) })}
                </p>
              </div>
              <button
                type="button"
                className="rounded-md px-3 py-1.5 text-sm hover:bg-[var(--ink-wash-strong)] disabled:opacity-50"
                disabled={restore.isPending}
                onClick={() => void restoreDocument(document)}
              >
                {t.trashPage.restore}
              </button>
              <button
                type="button"
                className="rounded-md px-3 py-1.5 text-sm text-[var(--cinnabar)] hover:bg-[var(--ink-wash-strong)] disabled:opacity-50"
                disabled={remove.isPending}
                onClick={() => void deleteDocument(document)}
              >
                {t.trashPage.deletePermanently}
              </button>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

/** "/trash": restore documents or delete them for good. */
export function TrashPage() {
  const { t } = useI18n();
  return (
    <SignedInPage>
      {(user) => (
        <>
          <LibraryPageHeader
            title={t.trashPage.title}
            subtitle={t.trashPage.subtitle}
            actions={
              <Link to="/documents" className={QUIET_ACTION_CLASS}>
                <ArrowLeft aria-hidden="true" className="h-4 w-4" />
                {t.trashPage.backToDocuments}
              </Link>
            }
          />
          <TrashList user={user} />
        </>
      )}
    </SignedInPage>
  );
}
