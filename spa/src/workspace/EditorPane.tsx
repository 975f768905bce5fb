import type { Editor } from '@tiptap/core';
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type FocusEvent, type ReactNode } from 'react';
import { DocumentEditor, type DocumentPatch } from '../editor/document/DocumentEditor';
import { readScrollAnchor, scrollTopOfAnchor, type ScrollAnchor } from '../editor/document/scrollAnchor';
import { joinImageBeforeHeading } from '../editor/markdown/joinImageBeforeHeading';
import type { FindReplaceBarHandle } from '../editor/search/FindReplaceBar';
import type { Document } from '../frame/api/operations/library';
import { isDesktopApp } from '../frame/desktop/bridge';
import { useI18n } from '../frame/i18n/I18nProvider';
import { useDocument } from '../frame/query/library';
import { queryKeys } from '../frame/query/keys';
import { useDesktopMenuAction } from '../frame/ui/useDesktopMenuAction';
import { hasStoreFunction, loadDesktopStore } from '../frame/api/desktopStore';
import { ConflictDialog } from './conflicts/ConflictDialog';
import { collectArticleImages, type ArticleImage } from './covers/articleImages';
import { CoverEditorDialog } from './covers/CoverEditorDialog';
import { browserConflictSource, desktopConflictSource } from './conflicts/conflictSources';
import type { DocumentSaver } from './documentSaver';
import { replaceChangedBlocks } from './history/replaceChangedBlocks';
import { VersionHistoryDialog } from './history/VersionHistoryDialog';
import { useRemoteUpdates } from './useRemoteUpdates';
import { snapshotOf } from './savedSnapshot';
import { useDocumentEditorServices } from './useDocumentEditorServices';

const REMOTE_NOTICE_MS = 4000;
// Every pane fills the same box; a hidden one lies transparent under the
// visible one and keeps its layout, so showing it again lays nothing out.
// Only properties that no descendant inherits change on a switch: with
// visibility, pointer-events or inert the engine lays the whole document out
// again. The pane on top takes every pointer, assistive technology skips the
// hidden one, and focus that lands in it is turned away.
const PANE_BOX = 'absolute inset-0 flex min-h-0 flex-col';
const VISIBLE_PANE_CLASS = `vt-editor-pane z-10 ${PANE_BOX}`;
const HIDDEN_PANE_CLASS = `vt-editor-pane-hidden z-0 opacity-0 ${PANE_BOX}`;

/** Covers are stored as images: always in a browser, in the shell once its store keeps local images. */
function useCoversEditable(): boolean {
  const [editable, setEditable] = useState(!isDesktopApp());
  useEffect(() => {
    if (!isDesktopApp()) return;
    let current = true;
    void loadDesktopStore().then(
      (store) => current && setEditable(hasStoreFunction(store, 'desktopStoreLocalImage') && hasStoreFunction(store, 'desktopResolveImageSource')),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);
  return editable;
}

export interface EditorPaneProps {
  docId: string;
  /** The document list's revision of this document. */
  remoteRevision?: number;
  visible: boolean;
  historyAvailable: boolean;
  localMode: boolean;
  saver: DocumentSaver;
  onEditorReady?: (docId: string, editor: Editor | null) => void;
  onTitleChange?: (docId: string, title: string) => void;
  scrollStorageScope?: string;
  leadingControls?: ReactNode;
  trailingControls?: ReactNode;
  outlineSlot?: ReactNode;
  /** Shown when the document cannot be loaded. */
  notFound?: ReactNode;
}

function useSaverValue<T>(saver: DocumentSaver, read: () => T): T {
  return useSyncExternalStore(useCallback((listener) => saver.subscribe(listener), [saver]), read);
}

/**
 * One open document of the editor page: loads it, seeds the shared saver and
 * hands every edit to it.
 */
export function EditorPane(props: EditorPaneProps) {
  const { docId, saver, visible } = props;
  const services = useDocumentEditorServices();
  const query = useDocument(docId);
  const [seededId, setSeededId] = useState<string | null>(null);
  const lastContent = useRef<string | null>(null);
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const queryClient = useQueryClient();
  const { t } = useI18n();
  const [reloads, setReloads] = useState(0);
  const [bannerShown, setBannerShown] = useState(false);
  const [noticeShown, setNoticeShown] = useState(false);
  const [conflictOpen, setConflictOpen] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [coverImages, setCoverImages] = useState<ArticleImage[] | null>(null);
  const coversEditable = useCoversEditable();
  const editorRef = useRef<Editor | null>(null);
  // The scroll position to put back once the reloaded editor is ready.
  const pendingScroll = useRef<{ top: number; anchor: ScrollAnchor | null } | null>(null);

  const loaded = query.data;
  useEffect(() => {
    if (!loaded || loaded.docId !== docId) return;
    let current = true;
    void saver.seed(docId, snapshotOf(loaded)).then(() => {
      if (current) setSeededId(docId);
    });
    return () => {
      current = false;
    };
  }, [loaded, docId, saver]);

  const saveStatus = useSaverValue(saver, () => saver.status(docId));
  const errorCode = useSaverValue(saver, () => saver.errorCode(docId));

  const latest = useRef(props);
  latest.current = props;
  // The native menu's find and history actions act on the visible pane.
  const findBar = useRef<FindReplaceBarHandle>(null);
  useDesktopMenuAction((action) => {
    if (!latest.current.visible) return;
    if (action === 'find-in-document') findBar.current?.open('find');
    if (action === 'replace-in-document') findBar.current?.open('replace');
    if (action === 'version-history' && latest.current.historyAvailable) void openHistory();
  });
  const onChange = useCallback(
    (patch: DocumentPatch) => {
      saver.queue(docId, patch);
      if (patch.content !== undefined) lastContent.current = patch.content;
      if (patch.title !== undefined) latest.current.onTitleChange?.(docId, patch.title);
    },
    [saver, docId],
  );
  const onImageSourceMapped = useCallback(
    (localURL: string, remoteURL: string) => {
      if (lastContent.current !== null) lastContent.current = lastContent.current.split(localURL).join(remoteURL);
      saver.applyImageMapping(docId, localURL, remoteURL);
    },
    [saver, docId],
  );
  /** Where the pane shows the document now: the offset and the block at the top edge. */
  const shownPlace = useCallback(() => {
    const scroller = scrollRef.current;
    const editor = editorRef.current;
    return {
      top: scroller?.scrollTop ?? 0,
      anchor: scroller && editor && !editor.isDestroyed ? readScrollAnchor(editor.view, scroller) : null,
    };
  }, []);
  /** The editor lays out over the next frames; the place goes back on the first two. */
  const restorePlace = useCallback((editor: Editor, place: { top: number; anchor: ScrollAnchor | null }) => {
    // Aimed at the block that was at the top (blocks out of view start at estimated heights).
    const restore = () => {
      const scroller = scrollRef.current;
      if (!scroller || editor.isDestroyed) return;
      scroller.scrollTop = (place.anchor && scrollTopOfAnchor(editor.view, scroller, place.anchor)) ?? place.top;
    };
    requestAnimationFrame(() => {
      restore();
      requestAnimationFrame(restore);
    });
  }, []);
  const onEditorReady = useCallback(
    (editor: Editor | null) => {
      if (editor === null || latest.current.visible) latest.current.onEditorReady?.(docId, editor);
      editorRef.current = editor;
      const pending = pendingScroll.current;
      if (editor === null || pending === null) return;
      pendingScroll.current = null;
      restorePlace(editor, pending);
    },
    [docId, restorePlace],
  );

  /** Remounts the editor from the saver's pending copy, keeping the scroll position. */
  const reloadEditor = useCallback(() => {
    pendingScroll.current = shownPlace();
    setReloads((count) => count + 1);
  }, [shownPlace]);

  /** The document as the page's own copy after a version from elsewhere was taken. */
  const adoptDocument = useCallback(
    (document: Document) => {
      saver.acceptRemote(docId, snapshotOf(document));
      queryClient.setQueryData(queryKeys.document(docId), document);
      latest.current.onTitleChange?.(docId, document.title);
      setBannerShown(false);
    },
    [saver, docId, queryClient],
  );

  /**
   * Applies a newer version; only when the text changed does the editor take it (with the notice).
   * A live editor takes it in place, changing only the blocks that differ; one that is not ready is reloaded.
   */
  const [versionsTaken, setVersionsTaken] = useState(0);
  const applyVersion = useCallback(
    (document: Document) => {
      const content = joinImageBeforeHeading(document.content);
      const changed = lastContent.current === null || lastContent.current !== content;
      adoptDocument(document);
      setNoticeShown(changed);
      if (!changed) return;
      const editor = editorRef.current;
      if (!editor || editor.isDestroyed || lastContent.current === null) {
        reloadEditor();
        return;
      }
      const place = shownPlace();
      const moved = replaceChangedBlocks(editor, content);
      lastContent.current = content;
      setVersionsTaken((count) => count + 1);
      // The block at the top keeps its place in the new body, wherever the changes above it moved its position.
      restorePlace(editor, place.anchor ? { ...place, anchor: { ...place.anchor, pos: moved.map(place.anchor.pos, 1) } } : place);
    },
    [adoptDocument, reloadEditor, shownPlace, restorePlace],
  );

  useEffect(() => {
    if (!noticeShown) return;
    const timer = setTimeout(() => setNoticeShown(false), REMOTE_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [noticeShown, reloads, versionsTaken]);

  const seeded = loaded !== undefined && seededId === docId;
  const { listedConflict, clearListedConflict } = useRemoteUpdates({
    docId,
    saver,
    seeded,
    loadedRevision: loaded?.revision,
    remoteRevision: props.remoteRevision,
    lastContent,
    applyVersion,
    showBanner: () => setBannerShown(true),
  });
  // A document the offline store lists as in conflict counts as one, whatever its save status.
  const status = listedConflict ? 'conflict' : saveStatus;

  // The conflict dialog opens by itself once per conflict, and only in the visible pane.
  const openedForConflict = useRef(false);
  useEffect(() => {
    if (status !== 'conflict') {
      openedForConflict.current = false;
      return;
    }
    if (!visible || openedForConflict.current) return;
    openedForConflict.current = true;
    setConflictOpen(true);
  }, [status, visible]);

  const openHistory = useCallback(async () => {
    if (await saver.flush(docId)) setHistoryOpen(true);
    else if (saver.status(docId) === 'conflict') setConflictOpen(true);
  }, [saver, docId]);

  const conflictSource = useMemo(
    () => (isDesktopApp() ? desktopConflictSource(docId, saver) : browserConflictSource(docId, saver)),
    [docId, saver],
  );
  const afterSettled = () => {
    clearListedConflict();
    setConflictOpen(false);
    setBannerShown(false);
    setNoticeShown(false);
    void queryClient.invalidateQueries({ queryKey: queryKeys.documents });
  };
  const onFlush = useCallback(() => void saver.flush(docId), [saver, docId]);
  const onContentStale = useCallback(
    (collect: () => void) => {
      saver.setEditSource(docId, collect);
      saver.markEdited(docId);
    },
    [saver, docId],
  );
  useEffect(() => () => saver.setEditSource(docId, null), [saver, docId]);

  // Focus in a pane that is aside would let keys edit a document no one sees.
  const paneRef = useRef<HTMLElement | null>(null);
  useLayoutEffect(() => {
    const focused = document.activeElement;
    if (!visible && focused instanceof HTMLElement && paneRef.current?.contains(focused)) focused.blur();
  }, [visible]);
  // The engine may drop a scroll position as a pane goes aside or comes back
  // while another pane is put in; the place it last showed is put back
  // before anything reads or remembers it.
  const shownTop = useRef(0);
  useEffect(() => {
    const scroller = scrollRef.current;
    if (!visible || !scroller) return;
    const onScroll = () => (shownTop.current = scroller.scrollTop);
    onScroll();
    scroller.addEventListener('scroll', onScroll, { passive: true });
    return () => scroller.removeEventListener('scroll', onScroll);
  }, [visible, seeded, reloads]);
  useLayoutEffect(() => {
    const scroller = scrollRef.current;
    if (scroller && scroller.scrollTop !== shownTop.current) scroller.scrollTop = shownTop.current;
  }, [visible]);
  const turnFocusAway = (event: FocusEvent<HTMLElement>) => {
    if (!latest.current.visible && event.target instanceof HTMLElement) event.target.blur();
  };

  if (query.isError) return <>{props.notFound ?? null}</>;
  if (!loaded || !seeded) return null;
  // The loaded document overlaid with the saver's pending copy (a restored draft included).
  const pending = saver.peek(docId);
  const shown = { ...loaded, ...(pending ?? {}), docId };
  const texts = t.editor;
  const leadingControls = (
    <>
      {props.leadingControls}
      {status === 'conflict' && (
        <button type="button" className="vt-resolve-conflict font-medium text-red-600" onClick={() => setConflictOpen(true)}>
          {texts.resolveConflict}
        </button>
      )}
      {props.historyAvailable && (
        <button type="button" className="vt-history-button text-neutral-600 hover:text-neutral-900" onClick={() => void openHistory()}>
          {texts.history}
        </button>
      )}
    </>
  );

  return (
    <section ref={paneRef} className={visible ? VISIBLE_PANE_CLASS : HIDDEN_PANE_CLASS} aria-hidden={!visible} onFocusCapture={turnFocusAway}>
      {bannerShown && (
        <div role="status" className="vt-remote-banner flex items-center gap-3 bg-amber-50 px-4 py-1.5 text-sm text-amber-900">
          {texts.remoteUpdateAvailable}
          <button type="button" className="font-medium underline" onClick={() => setConflictOpen(true)}>
            {texts.reviewRemoteUpdate}
          </button>
        </div>
      )}
      {noticeShown && (
        <div role="status" className="vt-remote-notice bg-emerald-50 px-4 py-1.5 text-sm text-emerald-900">
          {texts.remoteUpdated}
        </div>
      )}
      <DocumentEditor
        key={`${docId}:${reloads}`}
        document={shown}
        status={status}
        saveErrorCode={errorCode}
        services={services}
        onChange={onChange}
        onContentStale={onContentStale}
        onContentLoaded={(content) => (lastContent.current = content)}
        onImageSourceMapped={onImageSourceMapped}
        onFlush={onFlush}
        onEditorReady={onEditorReady}
        scrollContainerRef={scrollRef}
        visible={visible}
        findBarRef={findBar}
        outlineSlot={props.outlineSlot}
        leadingControls={leadingControls}
        trailingControls={props.trailingControls}
        scrollStorageScope={props.scrollStorageScope}
        onOpenCover={coversEditable ? () => setCoverImages(collectArticleImages(editorRef.current?.getHTML() ?? '', window.location.origin)) : undefined}
      />
      {visible && coverImages && pending && (
        <CoverEditorDialog
          title={pending.title}
          articleImages={coverImages}
          initial={saver.getCover(docId) ?? pending}
          desktop={services.desktopImages}
          onSave={(cover, signal) => saver.saveCover(docId, cover, signal)}
          onClose={() => setCoverImages(null)}
        />
      )}
      {visible && conflictOpen && pending && (
        <ConflictDialog
          local={saver.peekCurrent(docId) ?? pending}
          source={conflictSource}
          onAcceptRemote={(document) => {
            applyVersion(document);
            afterSettled();
            setNoticeShown(false);
          }}
          onMerged={() => {
            latest.current.onTitleChange?.(docId, saver.peek(docId)?.title ?? '');
            afterSettled();
            reloadEditor();
          }}
          onClose={() => setConflictOpen(false)}
        />
      )}
      {visible && historyOpen && (
        <VersionHistoryDialog
          document={{ docId, title: shown.title, content: shown.content, revision: shown.revision }}
          onRestore={(document) => {
            setHistoryOpen(false);
            adoptDocument(document);
            setNoticeShown(false);
            void queryClient.invalidateQueries({ queryKey: queryKeys.documents });
            reloadEditor();
          }}
          onClose={() => setHistoryOpen(false)}
        />
      )}
    </section>
  );
}
