import type { Editor } from '@tiptap/core';
import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { DocumentEditor, type DocumentPatch } from '../editor/document/DocumentEditor';
import type { FindReplaceBarHandle } from '../editor/search/FindReplaceBar';
import { useDesktopMenuAction } from '../frame/ui/useDesktopMenuAction';
import { useDocument } from '../frame/query/library';
import type { DocumentSaver } from './documentSaver';
import { snapshotOf } from './savedSnapshot';
import { useDocumentEditorServices } from './useDocumentEditorServices';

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

  const status = useSaverValue(saver, () => saver.status(docId));
  const errorCode = useSaverValue(saver, () => saver.errorCode(docId));

  const latest = useRef(props);
  latest.current = props;
  // The native menu's find actions open the visible pane's find bar.
  const findBar = useRef<FindReplaceBarHandle>(null);
  useDesktopMenuAction((action) => {
    if (!latest.current.visible) return;
    if (action === 'find-in-document') findBar.current?.open('find');
    if (action === 'replace-in-document') findBar.current?.open('replace');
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
  const onEditorReady = useCallback(
    (editor: Editor | null) => {
      if (editor === null || latest.current.visible) latest.current.onEditorReady?.(docId, editor);
    },
    [docId],
  );
  const onFlush = useCallback(() => void saver.flush(docId), [saver, docId]);
  const onContentStale = useCallback(
    (collect: () => void) => {
      saver.setEditSource(docId, collect);
      saver.markEdited(docId);
    },
    [saver, docId],
  );
  useEffect(() => () => saver.setEditSource(docId, null), [saver, docId]);

  if (query.isError) return <>{props.notFound ?? null}</>;
  if (!loaded || seededId !== docId) return null;
  // The loaded document overlaid with the saver's pending copy (a restored draft included).
  const pending = saver.peek(docId);
  const shown = { ...loaded, ...(pending ?? {}), docId };

  return (
    <section className={visible ? 'vt-editor-pane flex h-full min-h-0 flex-col' : 'hidden'} aria-hidden={!visible}>
      <DocumentEditor
        key={docId}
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
        leadingControls={props.leadingControls}
        trailingControls={props.trailingControls}
        scrollStorageScope={props.scrollStorageScope}
      />
    </section>
  );
}
