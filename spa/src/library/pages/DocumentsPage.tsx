import { Link } from '@tanstack/react-router';
import { Download, FolderUp, Plus, Trash2, Upload } from 'lucide-react';
import { memo, useRef } from 'react';
import { errorText } from '../../frame/i18n/errorText';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { useDocuments, useFolders } from '../../frame/query/library';
import type { Locale } from '../../frame/i18n/locales';
import type { DocumentSummary } from '../offline/types';
import { formatLocalDate } from './libraryDates';
import { useArchiveExport } from './useArchiveExport';
import { useWindowedRows } from './useWindowedRows';
import { DASHED_PANEL_CLASS, LibraryPageHeader, QUIET_ACTION_CLASS, ROW_CLASS, SignedInPage } from './LibraryPageFrame';
import { ImportPickerButton, ImportStatusLine, PageImportRecovery, usePageImport, type PageImport } from './libraryImport';

const TEXT_ACTION_CLASS = 'text-sm font-medium text-[var(--cinnabar)] hover:underline disabled:opacity-50';

/** "Import files" and "Import folder", as header actions or as text buttons. */
function ImportButtons({ pageImport, disabled, className, icons }: { pageImport: PageImport; disabled: boolean; className: string; icons: boolean }) {
  const { t } = useI18n();
  return (
    <>
      <ImportPickerButton disabled={disabled} className={className} onFiles={(files) => pageImport.start(files)}>
        {icons ? <Upload aria-hidden="true" className="h-4 w-4" /> : null}
        {t.transfer.importButton}
      </ImportPickerButton>
      <ImportPickerButton folder disabled={disabled} className={className} onFiles={(files) => pageImport.start(files)}>
        {icons ? <FolderUp aria-hidden="true" className="h-4 w-4" /> : null}
        {t.transfer.importFolderButton}
      </ImportPickerButton>
    </>
  );
}

function DocumentList({ pageImport, importDisabled }: { pageImport: PageImport; importDisabled: boolean }) {
  const { t } = useI18n();
  const documents = useDocuments();
  if (documents.isPending) return <p className="py-12 text-center text-[var(--ink-mid)]">{t.editor.loading}</p>;
  if (documents.isError) {
    return (
      <p role="alert" className="py-12 text-center text-[var(--cinnabar)]">
        {errorText(t, documents.error, t.trashPage.actionFailed)}
      </p>
    );
  }
  if (documents.data.length === 0) {
    return (
      <div className={DASHED_PANEL_CLASS}>
        <p>{t.documentsPage.emptyHint}</p>
        <div className="mt-4 flex flex-wrap justify-center gap-4">
          <ImportButtons pageImport={pageImport} disabled={importDisabled} className={TEXT_ACTION_CLASS} icons={false} />
        </div>
        <Link to="/editor" search={{ create: true }} className="mt-4 inline-block font-medium text-[var(--cinnabar)] hover:underline">
          {t.documentsPage.emptyLinkText}
        </Link>
      </div>
    );
  }
  return <DocumentRows documents={documents.data} />;
}

/** A row's height; its class says the same. */
const ROW_HEIGHT_PX = 48;

interface DocumentRowProps {
  document: DocumentSummary;
  untitled: string;
  locale: Locale;
}

/**
 * One row, in the list's flow: a row with its own position in an inline style would have its
 * style and its children's worked out from scratch as it scrolls in, several times the cost.
 * Rows that stay in the window as it moves are not rendered again.
 */
const DocumentRow = memo(function DocumentRow({ document, untitled, locale }: DocumentRowProps) {
  return (
    <li className="h-[48px] border-b border-[var(--ink-line)] [contain:size_layout_style]">
      <Link to="/editor/$docId" params={{ docId: document.docId }} className={`${ROW_CLASS} h-full hover:bg-[var(--ink-wash-strong)]`}>
        <span aria-hidden="true" className="vt-document-icon h-4 w-4 shrink-0 text-[var(--ink-mid)]" />
        <span className="min-w-0 flex-1 truncate text-[var(--ink-black)]">{document.title.trim() || untitled}</span>
        {document.updatedAt ? <span className="shrink-0 text-xs text-[var(--ink-mid)]">{formatLocalDate(document.updatedAt, locale)}</span> : null}
      </Link>
    </li>
  );
});

/** The rows of the list; only those near the view are in the page, after a padding as tall as the rows above them. */
function DocumentRows({ documents }: { documents: DocumentSummary[] }) {
  const { t, locale } = useI18n();
  const list = useRef<HTMLUListElement>(null);
  const { first, last } = useWindowedRows(list, documents.length, ROW_HEIGHT_PX);
  return (
    <ul
      ref={list}
      className="overflow-hidden rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] [contain:strict]"
      style={{ height: documents.length * ROW_HEIGHT_PX, paddingTop: first * ROW_HEIGHT_PX }}
    >
      {documents.slice(first, last).map((document) => (
        <DocumentRow key={document.docId} document={document} untitled={t.editor.untitled} locale={locale} />
      ))}
    </ul>
  );
}

/** "/documents": every document of the signed-in library. */
export function DocumentsPage() {
  return <SignedInPage>{() => <DocumentsPageContent />}</SignedInPage>;
}

function DocumentsPageContent() {
  const { t } = useI18n();
  const documents = useDocuments();
  const folders = useFolders();
  const archive = useArchiveExport();
  const pageImport = usePageImport();
  const exporting = archive.progress !== null;
  const importDisabled = pageImport.importer.blocked || exporting;
  const exportDisabled = exporting || pageImport.importer.blocked || !documents.data || documents.data.length === 0;
  return (
    <>
      <LibraryPageHeader
        title={t.documentsPage.title}
        subtitle={t.documentsPage.subtitle}
        actions={
          <>
            <ImportButtons pageImport={pageImport} disabled={importDisabled} className={`${QUIET_ACTION_CLASS} disabled:opacity-50`} icons />
            <button
              type="button"
              className={`${QUIET_ACTION_CLASS} disabled:opacity-50`}
              disabled={exportDisabled}
              onClick={() => void archive.run(documents.data, folders.data)}
            >
              <Download aria-hidden="true" className="h-4 w-4" />
              {t.transfer.exportButton}
            </button>
            <Link to="/trash" className={QUIET_ACTION_CLASS}>
              <Trash2 aria-hidden="true" className="h-4 w-4" />
              {t.nav.trash}
            </Link>
            <Link
              to="/editor"
              search={{ create: true }}
              className="inline-flex items-center gap-1.5 rounded-md bg-[var(--cinnabar)] px-3 py-1.5 text-sm text-white"
            >
              <Plus aria-hidden="true" className="h-4 w-4" />
              {t.dashboard.newDoc}
            </Link>
          </>
        }
      />
      <p className="mb-4 text-xs text-[var(--ink-mid)] sm:hidden">{t.transfer.importHint}</p>
      <PageImportRecovery pageImport={pageImport} />
      <ImportStatusLine
        pageImport={pageImport}
        running={archive.progress ? { text: t.transfer.exporting, ...archive.progress } : undefined}
        notice={archive.notice}
      />
      <DocumentList pageImport={pageImport} importDisabled={importDisabled} />
    </>
  );
}
