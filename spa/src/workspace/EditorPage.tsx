import type { Editor } from '@tiptap/core';
import { useQueryClient } from '@tanstack/react-query';
import { Link, useBlocker, useNavigate, useParams, useSearch } from '@tanstack/react-router';
import { FolderTree, ListTree, PanelLeftOpen, PanelRightOpen } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { DesktopSessionErrorPanel, isDesktopAccountMismatch } from '../accounts/pages/DesktopSessionErrorPanel';
import { pruneScrollMemory } from '../editor/document/scrollMemory';
import { afterPaint } from '../editor/idle';
import type { Document, EditorTabs } from '../frame/api/operations/library';
import { isDesktopApp } from '../frame/desktop/bridge';
import { formatMessage } from '../frame/i18n/formatMessage';
import { useI18n } from '../frame/i18n/I18nProvider';
import { queryKeys } from '../frame/query/keys';
import { useCreateDocument, useDocument, useDocuments, useFolders, useTrashDocument } from '../frame/query/library';
import { useSession } from '../frame/query/session';
import { isEditorRoute } from '../frame/routes/routeMatching';
import { DESKTOP_LOCAL_ACCOUNT_ID, isDesktopLocalModeSelected } from '../library/localMode/localMode';
import type { DocumentSaver } from './documentSaver';
import { EDITOR_TAB_BAR_ATTRIBUTE, EditorTabBar } from './EditorTabBar';
import { EditorImportDropZone } from './EditorImportDropZone';
import { usePageImport } from '../library/pages/libraryImport';
import { EditorPane } from './EditorPane';
import { PanelDrawer } from './panels/PanelDrawer';
import { EditorOutlinePanel, jumpToHeading } from './panels/outline';
import { PANEL_OPEN_KEYS, PANEL_WIDTH_KEYS, usePersistentFlag } from './panels/persistentFlag';
import { ResizablePanel } from './panels/ResizablePanel';
import { useSelectionMemory } from './selectionMemory';
import {
  activateTab,
  closeTabs,
  EMPTY_TABS_STATE,
  paneMountOrder,
  reconcileTabs,
  restoreClosedTabs,
  restoreTabs,
  type EditorTabsState,
} from './tabState';
import { DocumentsPanel } from './documents/DocumentsPanel';
import { useDocumentsPanelActions } from './documents/useDocumentsPanelActions';
import { buildTemplateDocument, DocumentTemplateDialog, type TemplateId } from './templates';
import { useDocumentSaver } from './useDocumentSaver';
import { useEditorPageCommands } from './useEditorPageCommands';
import { useTabPersistence } from './useTabPersistence';

/** Local storage key of a draft written before the library existed; it becomes the first document. */
export const LOCAL_DRAFT_KEY = 'vantrel:document';
const OUTLINE_WIDTH = { defaultWidth: 208, minWidth: 140, maxWidth: 360 };
const DOCUMENTS_WIDTH = { defaultWidth: 264, minWidth: 200, maxWidth: 480 };
/** The longest the documents panel waits for a document in hand to show its body first. */
const PANEL_AFTER_BODY_LIMIT_MS = 1000;

/**
 * Whether the documents panel waits: a page opened on a document already in
 * hand (one just made) shows its body first, and the panel, whose first drawing
 * of a long list costs more than that body, in the frame after it. The panel's
 * place is kept meanwhile, so the body does not move when it comes.
 */
function usePanelAfterBody(docInHand: boolean, bodyReady: boolean): boolean {
  const [waiting, setWaiting] = useState(docInHand);
  useEffect(() => {
    if (!waiting) return;
    if (!bodyReady) {
      const limit = window.setTimeout(() => setWaiting(false), PANEL_AFTER_BODY_LIMIT_MS);
      return () => window.clearTimeout(limit);
    }
    // The body is laid out and painted in the coming frame; the panel follows it.
    return afterPaint(() => setWaiting(false));
  }, [waiting, bodyReady]);
  return waiting;
}

/** A new document asked for: its folder, whether the route asked, and the theme of the open document. */
interface TemplateRequest {
  folderId: string | null;
  fromRoute: boolean;
  theme?: string;
}

interface CloseAllNotice {
  before: EditorTabsState;
  closedIds: string[];
  failed: number;
}

/** Flushes every tab; the answer lists the tabs that are clean afterwards and may close. */
export async function flushTabsForClose(saver: DocumentSaver, docIds: readonly string[]): Promise<string[]> {
  const results = await Promise.all(
    docIds.map(async (docId) => {
      const saved = await saver.flush(docId).catch(() => false);
      return saved && !saver.isDirty(docId) && !saver.isSaving(docId) ? docId : null;
    }),
  );
  return results.filter((docId): docId is string => docId !== null);
}

function takeLocalDraft(): string | null {
  try {
    const value = localStorage.getItem(LOCAL_DRAFT_KEY);
    return value !== null && value.trim() !== '' ? value : null;
  } catch {
    return null;
  }
}

/** A re-render whenever the tabs' save marks change, not on every saver notification. */
function useTabMarks(saver: DocumentSaver, tabs: string[]): string {
  const subscribe = useCallback((listener: () => void) => saver.subscribe(listener), [saver]);
  return useSyncExternalStore(subscribe, () => tabs.map((docId) => `${saver.status(docId)}:${saver.isDirty(docId)}`).join(','));
}

function Workspace({ account, mismatch }: { account: string; mismatch: unknown }) {
  const pageImport = usePageImport();
  const { t, locale } = useI18n();
  const texts = t.editor;
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const params = useParams({ strict: false }) as { docId?: string };
  const search = useSearch({ strict: false }) as { create?: boolean };
  const routeDocId = params.docId;
  const saver = useDocumentSaver(account);
  const documents = useDocuments();
  const folders = useFolders();
  const createDocument = useCreateDocument();
  const trashDocument = useTrashDocument();
  const localMode = account === DESKTOP_LOCAL_ACCOUNT_ID || isDesktopLocalModeSelected();

  const [tabs, setTabsView] = useState<EditorTabsState>(EMPTY_TABS_STATE);
  const tabsRef = useRef(tabs);
  // When each open tab was opened: a document list read before then cannot tell that its document is gone.
  const tabOpenedAt = useRef(new Map<string, number>());
  const setTabs = useCallback((next: EditorTabsState) => {
    const opened = tabOpenedAt.current;
    const now = Date.now();
    for (const docId of next.openTabs) if (!opened.has(docId)) opened.set(docId, now);
    for (const docId of opened.keys()) if (!next.openTabs.includes(docId)) opened.delete(docId);
    tabsRef.current = next;
    setTabsView(next);
  }, []);
  const flushEvicted = useCallback((evicted: string[]) => evicted.forEach((docId) => void saver.flush(docId)), [saver]);

  const [titleOverrides, setTitleOverrides] = useState<ReadonlyMap<string, string>>(new Map());
  const created = useRef(new Set<string>());
  const [creating, setCreating] = useState(false);
  const creatingRef = useRef(false);
  const autoEntryDone = useRef(false);
  const lastClosed = useRef<string | null>(null);
  const closingAllRef = useRef(false);
  const [closingAll, setClosingAll] = useState(false);
  const [notice, setNotice] = useState<CloseAllNotice | null>(null);
  const [documentsOpen, setDocumentsOpen] = usePersistentFlag(PANEL_OPEN_KEYS.documents, true);
  const [documentsDrawer, setDocumentsDrawer] = useState(false);
  const [templateRequest, setTemplateRequest] = useState<TemplateRequest | null>(null);
  const [createFailed, setCreateFailed] = useState(false);
  const [outlineOpen, setOutlineOpen] = usePersistentFlag(PANEL_OPEN_KEYS.outline, true);
  const [outlineDrawer, setOutlineDrawer] = useState(false);

  const editors = useRef(new Map<string, Editor>());
  const [, setEditorsVersion] = useState(0);
  const onEditorReady = useCallback((docId: string, editor: Editor | null) => {
    if (editor) editors.current.set(docId, editor);
    else editors.current.delete(docId);
    setEditorsVersion((version) => version + 1);
  }, []);
  const activeEditor = tabs.activeDocId ? (editors.current.get(tabs.activeDocId) ?? null) : null;
  const [docInHand] = useState(() => routeDocId !== undefined && queryClient.getQueryData(queryKeys.document(routeDocId)) !== undefined);
  const panelWaits = usePanelAfterBody(docInHand, activeEditor !== null);
  const selection = useSelectionMemory(tabs.activeDocId, activeEditor, (element) => element.closest(`[${EDITOR_TAB_BAR_ATTRIBUTE}]`) !== null);

  const openDocument = useCallback(
    (docId: string | null, options: { replace?: boolean; autoEntry?: boolean } = {}) => {
      if (docId) {
        void navigate({ to: '/editor/$docId', params: { docId }, replace: options.replace });
        return;
      }
      autoEntryDone.current = !options.autoEntry;
      void navigate({ to: '/editor', replace: options.replace });
    },
    [navigate],
  );

  const { restored, markRestored } = useTabPersistence(tabs.openTabs, tabs.activeDocId, (stored: EditorTabs) => {
    if (stored.tabs.length === 0) return;
    const before = tabsRef.current;
    let next = restoreTabs(stored.tabs, routeDocId ?? stored.activeDocId);
    if (routeDocId) next = activateTab(next, routeDocId).next;
    flushEvicted(before.liveIds.filter((docId) => !next.liveIds.includes(docId)));
    setTabs(next);
  });

  // Route to tab: the route's document becomes the active tab.
  useEffect(() => {
    if (!routeDocId) return;
    if (routeDocId === lastClosed.current) return;
    lastClosed.current = null;
    const current = tabsRef.current;
    if (current.activeDocId === routeDocId && current.openTabs.includes(routeDocId)) return;
    const { next, evicted } = activateTab(current, routeDocId);
    setTabs(next);
    flushEvicted(evicted);
  }, [routeDocId, setTabs, flushEvicted]);

  const currentTheme = useCallback(() => {
    const active = tabsRef.current.activeDocId;
    if (!active) return undefined;
    return saver.peek(active)?.theme ?? queryClient.getQueryData<Document>(queryKeys.document(active))?.theme;
  }, [saver, queryClient]);

  const create = useCallback(
    async (input: { title?: string; content?: string; folderId?: string | null; theme?: string }) => {
      creatingRef.current = true;
      setCreating(true);
      try {
        const { document } = await createDocument.mutateAsync(input);
        created.current.add(document.docId);
        return document.docId;
      } finally {
        creatingRef.current = false;
        setCreating(false);
      }
    },
    [createDocument],
  );

  // Every new-document action opens the template dialog for its folder.
  const requestNewDocument = useCallback(
    (folderId: string | null = null, fromRoute = false) => {
      if (creatingRef.current) return;
      const theme = currentTheme();
      setCreateFailed(false);
      setTemplateRequest({ folderId, fromRoute, ...(theme ? { theme } : {}) });
    },
    [currentTheme],
  );
  const newDocument = useCallback(() => requestNewDocument(null), [requestNewDocument]);

  const createFromTemplate = (templateId: TemplateId | null) => {
    const request = templateRequest;
    if (!request || creatingRef.current) return;
    setCreateFailed(false);
    const body = templateId ? buildTemplateDocument(templateId, locale) : { title: '', content: '' };
    create({ ...body, folderId: request.folderId, ...(request.theme ? { theme: request.theme } : {}) }).then(
      (docId) => {
        setTemplateRequest(null);
        openDocument(docId, { replace: request.fromRoute });
      },
      () => setCreateFailed(true),
    );
  };
  const closeTemplates = () => {
    const request = templateRequest;
    setTemplateRequest(null);
    if (request?.fromRoute) openDocument(null, { replace: true, autoEntry: true });
  };

  // "/editor?create=true" asks for a new document.
  useEffect(() => {
    if (search.create) requestNewDocument(null, true);
  }, [search.create, requestNewDocument]);

  // Entry: the active tab, else the first document, else a first document of the library.
  const documentList = documents.data;
  useEffect(() => {
    if (!documentList || !restored || creatingRef.current || routeDocId || search.create) return;
    const active = tabsRef.current.activeDocId;
    if (active) {
      openDocument(active, { replace: true });
      return;
    }
    if (autoEntryDone.current) return;
    autoEntryDone.current = true;
    if (documentList.length > 0) {
      openDocument(documentList[0].docId);
      return;
    }
    const draft = takeLocalDraft();
    create(draft === null ? {} : { title: texts.importedLocalDraft, content: draft }).then(
      (docId) => {
        if (draft !== null) localStorage.removeItem(LOCAL_DRAFT_KEY);
        openDocument(docId);
      },
      () => (autoEntryDone.current = false),
    );
  }, [documentList, restored, routeDocId, search.create, tabs.activeDocId, create, openDocument, texts.importedLocalDraft]);

  // A new document list: tabs of documents deleted elsewhere go, unless they hold edits or were opened after the
  // list was read (a document made elsewhere, by another window or process, is missing from an older list).
  const listReadAt = documents.dataUpdatedAt;
  const reconciledAt = useRef<number | null>(null);
  useEffect(() => {
    if (!documentList || !restored || closingAllRef.current || reconciledAt.current === listReadAt) return;
    reconciledAt.current = listReadAt;
    const current = tabsRef.current;
    const openedSince = (docId: string) => (tabOpenedAt.current.get(docId) ?? 0) >= listReadAt;
    const kept = new Set(current.openTabs.filter((docId) => saver.isDirty(docId) || openedSince(docId)));
    const { next, removed } = reconcileTabs(current, new Set(documentList.map((entry) => entry.docId)), kept);
    if (removed.length === 0) return;
    setTabs(next);
    for (const docId of removed) {
      saver.drop(docId);
      created.current.delete(docId);
      selection.forget(docId);
    }
    if (current.activeDocId !== null && removed.includes(current.activeDocId)) {
      openDocument(next.activeDocId ?? documentList[0]?.docId ?? null, { replace: true, autoEntry: true });
    }
  }, [documentList, listReadAt, restored, saver, setTabs, selection, openDocument]);

  // Positions of documents gone from a freshly loaded list are forgotten.
  const mountedAt = useRef(Date.now());
  useEffect(() => {
    if (documentList && documents.dataUpdatedAt >= mountedAt.current) {
      pruneScrollMemory(
        documentList.map((entry) => entry.docId),
        account,
      );
    }
  }, [documentList, documents.dataUpdatedAt, account]);

  const isBlankNewDocument = (docId: string) => {
    if (!created.current.has(docId) || !saver.has(docId) || saver.isDirty(docId) || saver.isSaving(docId)) return false;
    const copy = saver.peek(docId);
    return copy !== null && copy.title.trim() === '' && copy.content.trim() === '';
  };

  const closeDocuments = (ids: string[]) => {
    if (closingAllRef.current) return;
    const before = tabsRef.current;
    const closing = ids.filter((docId) => before.openTabs.includes(docId));
    if (closing.length === 0) return;
    const next = closeTabs(before, closing);
    setTabs(next);
    for (const docId of closing) {
      selection.forget(docId);
      if (isBlankNewDocument(docId)) {
        saver.drop(docId);
        created.current.delete(docId);
        trashDocument.mutate(docId);
      } else {
        void saver.forget(docId);
      }
    }
    if (next.activeDocId !== before.activeDocId) {
      if (before.activeDocId !== null && closing.includes(before.activeDocId)) lastClosed.current = before.activeDocId;
      openDocument(next.activeDocId);
    }
  };

  const closeAll = async () => {
    if (closingAllRef.current) return;
    closingAllRef.current = true;
    setClosingAll(true);
    // A tab set read that answers late must not reopen what is closed here.
    markRestored();
    const start = tabsRef.current;
    try {
      const clean = await flushTabsForClose(saver, start.openTabs);
      const closing = clean.filter((docId) => tabsRef.current.openTabs.includes(docId));
      const next = closeTabs(tabsRef.current, closing);
      setTabs(next);
      for (const docId of closing) {
        saver.drop(docId);
        selection.forget(docId);
      }
      const failed = start.openTabs.filter((docId) => next.openTabs.includes(docId)).length;
      setNotice({ before: start, closedIds: closing, failed });
      if (start.activeDocId !== null && closing.includes(start.activeDocId)) lastClosed.current = start.activeDocId;
      if (next.activeDocId !== start.activeDocId) openDocument(next.activeDocId);
    } finally {
      closingAllRef.current = false;
      setClosingAll(false);
    }
  };

  const undoCloseAll = () => {
    if (!notice || closingAllRef.current) return;
    const existing = new Set((documentList ?? []).map((entry) => entry.docId));
    const { next, evicted } = restoreClosedTabs(tabsRef.current, notice.before, notice.closedIds, existing);
    setTabs(next);
    flushEvicted(evicted);
    setNotice(null);
    lastClosed.current = null;
    if (next.activeDocId) openDocument(next.activeDocId);
  };

  const selectTab = (docId: string) => {
    if (docId !== tabsRef.current.activeDocId) openDocument(docId);
  };

  useEditorPageCommands({
    tabs: () => tabsRef.current,
    flushActive: () => {
      const active = tabsRef.current.activeDocId;
      if (active) void saver.flush(active);
    },
    rememberSelection: selection.rememberNow,
    openTab: selectTab,
    closeActive: () => {
      const active = tabsRef.current.activeDocId;
      if (active) closeDocuments([active]);
    },
    newDocument,
    toggleDocumentsPanel: () => setDocumentsOpen((open) => !open),
    toggleOutlinePanel: () => setOutlineOpen((open) => !open),
  });

  // Leaving the editor saves every open document first.
  useBlocker({
    shouldBlockFn: async ({ next }) => {
      if (!isEditorRoute(next.pathname)) await saver.flushAll();
      return false;
    },
    enableBeforeUnload: false,
  });

  const listTitles = useMemo(() => new Map((documentList ?? []).map((entry) => [entry.docId, entry.title])), [documentList]);
  const listRevisions = useMemo(() => new Map((documentList ?? []).map((entry) => [entry.docId, entry.revision])), [documentList]);
  const titleOf = (docId: string) => titleOverrides.get(docId) ?? listTitles.get(docId) ?? '';
  useTabMarks(saver, tabs.openTabs);
  const onTitleChange = useCallback((docId: string, title: string) => setTitleOverrides((map) => new Map(map).set(docId, title)), []);

  // Deleted documents leave the saver and the tabs; when the open one went, the page moves on.
  const onDocumentsDeleted = (docIds: string[]) => {
    const gone = new Set(docIds);
    const before = tabsRef.current;
    for (const docId of docIds) {
      saver.drop(docId);
      created.current.delete(docId);
      selection.forget(docId);
    }
    const closing = before.openTabs.filter((docId) => gone.has(docId));
    if (closing.length > 0) setTabs(closeTabs(before, closing));
    if (before.activeDocId !== null && gone.has(before.activeDocId)) {
      lastClosed.current = before.activeDocId;
      openDocument((documentList ?? []).find((entry) => !gone.has(entry.docId))?.docId ?? null);
    }
  };
  const panelActions = useDocumentsPanelActions({
    saver,
    documents: documentList ?? [],
    folders: folders.data ?? [],
    isMounted: (docId) => tabsRef.current.liveIds.includes(docId),
    closingAll: () => closingAllRef.current,
    openDocument: (docId) => openDocument(docId),
    requestNewDocument: (folderId) => {
      setDocumentsDrawer(false);
      requestNewDocument(folderId);
    },
    onTitleChange,
    onDeleted: onDocumentsDeleted,
    createError: createDocument.error,
  });
  const documentsPanel = (onCollapse: () => void) => (
    <DocumentsPanel
      {...panelActions}
      documents={documentList ?? []}
      folders={folders.data ?? []}
      activeDocId={tabs.activeDocId}
      loading={documents.isPending}
      creating={creating}
      importing={pageImport.importer.busy}
      importBlocked={pageImport.importer.blocked}
      onImport={(files, folderId) => pageImport.start(files, folderId ?? undefined)}
      onSelect={(docId) => {
        setDocumentsDrawer(false);
        panelActions.onSelect(docId);
      }}
      onCollapse={onCollapse}
    />
  );
  const expandDocuments = !documentsOpen && (
    <div className="hidden border-r border-neutral-200 px-1 py-1 lg:block dark:border-neutral-800">
      <button
        type="button"
        className="rounded p-1 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800"
        aria-label={`${texts.documentsPanel} · ${texts.expandPanel}`}
        title={`${texts.documentsPanel} · ${texts.expandPanel}`}
        onClick={() => setDocumentsOpen(true)}
      >
        <PanelLeftOpen aria-hidden="true" className="h-4 w-4" />
      </button>
    </div>
  );

  const jump = (pos: number) => {
    if (activeEditor) jumpToHeading(activeEditor, pos);
    setOutlineDrawer(false);
  };
  const outlinePanel = (
    <ResizablePanel storageKey={PANEL_WIDTH_KEYS.outline} {...OUTLINE_WIDTH} ariaLabel={texts.resizeOutline} bordered={false} className="border-r border-neutral-200 dark:border-neutral-800">
      <EditorOutlinePanel editor={activeEditor} onJump={jump} onCollapse={() => setOutlineOpen(false)} />
    </ResizablePanel>
  );
  const expandOutline = (
    <button
      type="button"
      className="hidden rounded p-1 text-neutral-500 hover:bg-neutral-100 lg:inline-flex dark:hover:bg-neutral-800"
      aria-label={`${texts.outlinePanel} · ${texts.expandPanel}`}
      title={`${texts.outlinePanel} · ${texts.expandPanel}`}
      onClick={() => setOutlineOpen(true)}
    >
      <PanelRightOpen aria-hidden="true" className="h-4 w-4" />
    </button>
  );
  const noteText = notice
    ? formatMessage(texts.tabsClosed, { count: notice.closedIds.length }) + (notice.failed > 0 ? ` ${formatMessage(texts.tabsCloseFailed, { count: notice.failed })}` : '')
    : '';
  const activeLoading = useDocument(tabs.activeDocId ?? undefined).isPending && tabs.activeDocId !== null;

  return (
    <main className="vt-editor-page flex h-[calc(100vh-4rem)] min-h-0 flex-col">
      {mismatch ? <DesktopSessionErrorPanel compact error={mismatch} retrying={false} onRetry={() => void queryClient.invalidateQueries({ queryKey: queryKeys.session })} /> : null}
      <div className="flex min-h-0 flex-1">
      {documentsOpen ? (
        <ResizablePanel storageKey={PANEL_WIDTH_KEYS.documents} {...DOCUMENTS_WIDTH} ariaLabel={texts.resizeDocuments}>
          {panelWaits ? null : documentsPanel(() => setDocumentsOpen(false))}
        </ResizablePanel>
      ) : (
        expandDocuments
      )}
      <EditorImportDropZone pageImport={pageImport}>
        <div className="flex items-center gap-2 px-2 py-1 lg:hidden">
          <button type="button" className="inline-flex items-center gap-1 rounded px-2 py-1 text-sm text-neutral-600 hover:bg-neutral-100" onClick={() => setDocumentsDrawer(true)}>
            <FolderTree aria-hidden="true" className="h-4 w-4" />
            {texts.documentsPanel}
          </button>
          <button type="button" className="inline-flex items-center gap-1 rounded px-2 py-1 text-sm text-neutral-600 hover:bg-neutral-100" onClick={() => setOutlineDrawer(true)}>
            <ListTree aria-hidden="true" className="h-4 w-4" />
            {texts.outlinePanel}
          </button>
        </div>
        <EditorTabBar
          tabs={tabs.openTabs}
          activeDocId={tabs.activeDocId}
          titleOf={titleOf}
          statusOf={(docId) => saver.status(docId)}
          dirtyOf={(docId) => saver.isDirty(docId)}
          onSelect={selectTab}
          onClose={(docId) => closeDocuments([docId])}
          onCloseTabs={closeDocuments}
          onCloseAll={() => void closeAll()}
          closingAll={closingAll}
          onCreate={newDocument}
          creating={creating}
          desktopShortcuts={isDesktopApp()}
        />
        {notice && (
          <div role="status" className="vt-tabs-notice flex items-center gap-3 border-b border-neutral-200 bg-neutral-50 px-4 py-2 text-sm dark:border-neutral-800 dark:bg-neutral-900">
            <span>{noteText}</span>
            {notice.closedIds.length > 0 && (
              <button type="button" className="font-medium text-blue-600" onClick={undoCloseAll}>
                {texts.undoCloseTabs}
              </button>
            )}
            <button type="button" className="ml-auto text-neutral-500" onClick={() => setNotice(null)}>
              {texts.dismissTabsNotice}
            </button>
          </div>
        )}
        {tabs.openTabs.length === 0 && !creating && (
          <div className="flex flex-1 flex-col items-center justify-center gap-3 text-sm text-neutral-500">
            <p>{texts.noOpenTabs}</p>
            <button type="button" className="rounded border border-neutral-300 px-3 py-1.5 text-neutral-700 hover:bg-neutral-50" onClick={newDocument}>
              {texts.newDocument}
            </button>
          </div>
        )}
        {tabs.openTabs.length > 0 && tabs.activeDocId === null && <p className="px-6 py-24 text-center text-neutral-500">{texts.noOpenDocument}</p>}
        {activeLoading && <p className="px-6 py-24 text-center text-neutral-500">{texts.loading}</p>}
        <div className="relative flex min-h-0 flex-1 flex-col">
          {paneMountOrder(tabs).map((docId) => {
            const visible = docId === tabs.activeDocId;
            return (
              <EditorPane
                key={docId}
                docId={docId}
                remoteRevision={listRevisions.get(docId)}
                visible={visible}
                historyAvailable={!localMode}
                localMode={localMode}
                saver={saver}
                scrollStorageScope={account}
                onEditorReady={onEditorReady}
                onTitleChange={onTitleChange}
                leadingControls={visible && !outlineOpen ? expandOutline : undefined}
                outlineSlot={visible && outlineOpen ? outlinePanel : undefined}
                notFound={
                  visible ? (
                    <div className="flex flex-col items-center gap-3 px-6 py-24 text-center text-neutral-500">
                      <p>{texts.notFound}</p>
                      <Link to="/editor" className="text-blue-600">
                        {texts.backToList}
                      </Link>
                    </div>
                  ) : null
                }
              />
            );
          })}
        </div>
      </EditorImportDropZone>
      </div>
      {documentsDrawer && (
        <PanelDrawer side="left" label={texts.documentsPanel} closeLabel={texts.collapsePanel} onClose={() => setDocumentsDrawer(false)}>
          {documentsPanel(() => setDocumentsDrawer(false))}
        </PanelDrawer>
      )}
      {templateRequest && (
        <DocumentTemplateDialog creating={creating} theme={templateRequest.theme} createFailed={createFailed} onCreate={createFromTemplate} onClose={closeTemplates} />
      )}
      {outlineDrawer && (
        <PanelDrawer side="right" label={texts.outlinePanel} closeLabel={texts.collapsePanel} onClose={() => setOutlineDrawer(false)}>
          <EditorOutlinePanel editor={activeEditor} onJump={jump} onCollapse={() => setOutlineDrawer(false)} />
        </PanelDrawer>
      )}
    </main>
  );
}

/** "/editor" and "/editor/$docId": the open documents as tabs, with the outline beside the visible one. */
export function EditorPage() {
  const { t } = useI18n();
  const session = useSession();
  const user = session.data?.user ?? null;
  if (session.isPending) return <p className="px-6 py-24 text-center text-neutral-500">{t.editor.loading}</p>;
  if (isDesktopApp() && session.isError && !user) {
    return <DesktopSessionErrorPanel error={session.error} retrying={session.isFetching} onRetry={() => void session.refetch()} />;
  }
  const account = user?.authUserId;
  if (!account) {
    return (
      <div className="flex flex-col items-center gap-2 px-6 py-24 text-center">
        <p className="font-medium">{t.editor.loginRequired}</p>
        <p className="text-sm text-neutral-500">{t.editor.loginRequiredHint}</p>
        <Link to="/login" className="mt-2 rounded bg-neutral-900 px-3 py-1.5 text-sm text-white">
          {t.editor.goLogin}
        </Link>
      </div>
    );
  }
  const mismatch = isDesktopApp() && isDesktopAccountMismatch(session.error) ? session.error : null;
  // A new account gets a new saver and new tabs: drafts and tabs are per account.
  return <Workspace key={account} account={account} mismatch={mismatch} />;
}
