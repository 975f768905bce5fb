import { Link, useNavigate } from '@tanstack/react-router';
import { FileText, HardDrive, Laptop, Loader2, Plus, RefreshCw, Upload, WifiOff } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import type { SessionUser } from '../../frame/api/operations/auth';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { PageContainer } from '../../frame/layout/PageContainer';
import { useCreateDocument, useDocuments } from '../../frame/query/library';
import { Card } from '../../frame/ui/components/Card';
import { routeComponents } from '../../frame/routes/routeComponents';
import { buildTemplateDocument, DocumentTemplateDialog, type TemplateId } from '../../workspace/templates';
import { formatShortDate } from './libraryDates';
import { HomeSpinner } from './HomeSpinner';
import { showsLocalLibrary } from './LibraryPageFrame';
import { ImportPickerButton, PageImportRecovery, usePageImport } from './libraryImport';
import { LocalModeImportCard } from './LocalModeImportCard';
import type { DocumentSummary } from '../offline/types';

const RECENT_COUNT = 5;

function SideCard({ icon, title, children }: { icon: ReactNode; title: string; children: ReactNode }) {
  return (
    <Card className="p-5">
      <h2 className="flex items-center gap-2 font-semibold text-[var(--ink-black)]">
        {icon}
        {title}
      </h2>
      <div className="mt-2 space-y-2 text-sm text-[var(--ink-mid)]">{children}</div>
    </Card>
  );
}

function displayName(user: SessionUser, localLibrary: boolean, localBadge: string): string {
  if (localLibrary) return localBadge;
  return user.nickname || user.username || user.email;
}

/** "Continue writing" and "Recent documents", or the first-document prompt. */
function DocumentsColumn({ documents, onNewDocument }: { documents: ReturnType<typeof useDocuments>; onNewDocument: () => void }) {
  const { t, locale } = useI18n();
  const texts = t.desktopHome;
  const titleOf = (document: DocumentSummary) => document.title.trim() || t.editor.untitled;
  if (documents.isPending) {
    return (
      <Card>
        <HomeSpinner label={t.editor.loading} />
      </Card>
    );
  }
  if (documents.isError) {
    return (
      <Card className="p-6">
        <p role="alert" className="text-sm text-[var(--cinnabar)]">
          {texts.loadFailed}
        </p>
      </Card>
    );
  }
  const [latest, ...rest] = documents.data;
  if (!latest) {
    return (
      <Card className="p-8 text-center">
        <h2 className="text-lg font-semibold text-[var(--ink-black)]">{texts.emptyTitle}</h2>
        <p className="mx-auto mt-2 max-w-md text-sm text-[var(--ink-mid)]">{texts.emptyDescription}</p>
        <button type="button" className="mt-5 inline-flex items-center gap-1.5 rounded-md bg-[var(--cinnabar)] px-4 py-2 text-sm text-white" onClick={onNewDocument}>
          <Plus aria-hidden="true" className="h-4 w-4" />
          {texts.newDocument}
        </button>
      </Card>
    );
  }
  const recent = rest.slice(0, RECENT_COUNT);
  return (
    <div className="space-y-6">
      <section aria-labelledby="vt-home-continue">
        <div className="mb-2 flex items-center justify-between">
          <h2 id="vt-home-continue" className="font-semibold text-[var(--ink-black)]">
            {texts.continueTitle}
          </h2>
          <Link to="/documents" className="text-sm text-[var(--cinnabar)] hover:underline">
            {texts.allDocuments}
          </Link>
        </div>
        <Link
          to="/editor/$docId"
          params={{ docId: latest.docId }}
          className="block rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] p-6 transition hover:border-[var(--cinnabar)]"
        >
          <FileText aria-hidden="true" className="mb-3 h-6 w-6 text-[var(--cinnabar)]" />
          <span className="block truncate text-lg font-semibold text-[var(--ink-black)]">{titleOf(latest)}</span>
          <span className="mt-1 block text-sm text-[var(--ink-mid)]">{formatMessage(texts.updated, { date: formatShortDate(latest.updatedAt, locale) })}</span>
        </Link>
      </section>
      {recent.length > 0 ? (
        <section aria-labelledby="vt-home-recent">
          <h2 id="vt-home-recent" className="mb-2 font-semibold text-[var(--ink-black)]">
            {texts.recentTitle}
          </h2>
          <ul className="divide-y divide-[var(--ink-line)] rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)]">
            {recent.map((document) => (
              <li key={document.docId}>
                <Link to="/editor/$docId" params={{ docId: document.docId }} className="flex items-center gap-3 px-4 py-3 hover:bg-[var(--ink-wash-strong)]">
                  <FileText aria-hidden="true" className="h-4 w-4 shrink-0 text-[var(--ink-mid)]" />
                  <span className="min-w-0 flex-1 truncate text-[var(--ink-black)]">{titleOf(document)}</span>
                  <span className="shrink-0 text-xs text-[var(--ink-mid)]">{formatShortDate(document.updatedAt, locale)}</span>
                </Link>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </div>
  );
}

/** The signed-in desktop home: recent documents, a new document from a template, import. */
export function DesktopWorkspace({ user }: { user: SessionUser }) {
  const { t, locale } = useI18n();
  const texts = t.desktopHome;
  const localTexts = t.desktopLocalMode;
  const navigate = useNavigate();
  const documents = useDocuments();
  const create = useCreateDocument();
  const [choosing, setChoosing] = useState(false);
  const [createFailed, setCreateFailed] = useState(false);
  const localLibrary = showsLocalLibrary(user);
  const pageImport = usePageImport();
  const importNotice = pageImport.importer.pending || pageImport.importer.waiting ? null : pageImport.notice;

  const openTemplates = () => {
    setCreateFailed(false);
    setChoosing(true);
    // The editor opens once a template is chosen: its code loads while the user chooses.
    void routeComponents.EditorPage.preload?.();
  };
  const createDocument = async (templateId: TemplateId | null) => {
    setCreateFailed(false);
    const input = templateId ? buildTemplateDocument(templateId, locale) : { title: '', content: '' };
    try {
      const { document } = await create.mutateAsync(input);
      setChoosing(false);
      void navigate({ to: '/editor/$docId', params: { docId: document.docId } });
    } catch {
      setCreateFailed(true);
    }
  };

  return (
    <PageContainer className="py-8">
      <header className="mb-8 flex flex-wrap items-end justify-between gap-4">
        <div className="min-w-0">
          <p className="flex items-center gap-1.5 text-xs font-medium uppercase tracking-wide text-[var(--cinnabar)]">
            <Laptop aria-hidden="true" className="h-4 w-4" />
            {texts.eyebrow}
          </p>
          <h1 className="mt-1 text-2xl font-semibold text-[var(--ink-black)]">
            {formatMessage(texts.welcome, { name: displayName(user, localLibrary, localTexts.badge) })}
          </h1>
          <p className="mt-2 max-w-2xl text-sm text-[var(--ink-mid)]">{localLibrary ? localTexts.localSubtitle : texts.subtitle}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <ImportPickerButton
            disabled={pageImport.importer.blocked}
            className="inline-flex items-center gap-1.5 rounded-md border border-[var(--ink-line)] px-4 py-2 text-sm text-[var(--ink-strong)] hover:bg-[var(--ink-wash-strong)] disabled:opacity-50"
            onFiles={(files) => pageImport.start(files)}
          >
            {pageImport.importer.busy ? <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" /> : <Upload aria-hidden="true" className="h-4 w-4" />}
            {texts.importDocuments}
          </ImportPickerButton>
          <button type="button" className="inline-flex items-center gap-1.5 rounded-md bg-[var(--cinnabar)] px-4 py-2 text-sm text-white" onClick={openTemplates}>
            <Plus aria-hidden="true" className="h-4 w-4" />
            {texts.newDocument}
          </button>
        </div>
      </header>
      <PageImportRecovery pageImport={pageImport} />
      {importNotice ? (
        <p role={importNotice.error ? 'alert' : 'status'} className={`mb-4 text-sm ${importNotice.error ? 'text-[var(--cinnabar)]' : 'text-[var(--ink-strong)]'}`}>
          {importNotice.message}
        </p>
      ) : null}
      {createFailed && !choosing ? (
        <p role="alert" className="mb-4 text-sm text-[var(--cinnabar)]">
          {texts.createFailed}
        </p>
      ) : null}
      <div className="grid gap-6 lg:grid-cols-[minmax(0,1fr)_20rem]">
        <DocumentsColumn documents={documents} onNewDocument={openTemplates} />
        <aside className="space-y-4">
          {localLibrary ? (
            <SideCard icon={<HardDrive aria-hidden="true" className="h-4 w-4" />} title={localTexts.localStorageTitle}>
              <p>{localTexts.localStorageDescription}</p>
              <p>{localTexts.encrypted}</p>
            </SideCard>
          ) : (
            <SideCard icon={<RefreshCw aria-hidden="true" className="h-4 w-4" />} title={texts.syncTitle}>
              <p>{texts.syncDescription}</p>
            </SideCard>
          )}
          <SideCard icon={<WifiOff aria-hidden="true" className="h-4 w-4" />} title={localLibrary ? localTexts.badge : texts.offlineTitle}>
            <p>{localLibrary ? localTexts.networkDisabled : texts.offlineDescription}</p>
            {documents.isSuccess ? <p className="font-medium text-[var(--ink-strong)]">{formatMessage(texts.documentCount, { count: documents.data.length })}</p> : null}
          </SideCard>
          {localLibrary ? null : <LocalModeImportCard />}
        </aside>
      </div>
      {choosing ? (
        <DocumentTemplateDialog
          creating={create.isPending}
          createFailed={createFailed}
          onCreate={(templateId) => void createDocument(templateId)}
          onClose={() => setChoosing(false)}
        />
      ) : null}
    </PageContainer>
  );
}
