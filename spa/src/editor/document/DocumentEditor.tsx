import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode, Slice } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';
import { EditorContent, useEditor } from '@tiptap/react';
import { useEffect, useMemo, useRef, useState, type ReactNode, type Ref, type RefObject } from 'react';
import { DESKTOP_IMAGE_UPLOADED_EVENT } from '../../library/images/localImageUrls';
import { CoverBanner } from './CoverBanner';
import { createEditorExtensions } from '../extensions';
import { afterNextPaint } from '../idle';
import { getMarkdown, setMarkdown, VERSION_FROM_ELSEWHERE_META } from '../markdown/bridge';
import { joinImageBeforeHeading } from '../markdown/joinImageBeforeHeading';
import { cleanPastedHtml } from '../paste/cleanPastedHtml';
import { DESKTOP_IMAGE_MAPPING_META, replaceImageSource } from '../paste/replaceImageSource';
import { THEME_SCOPE_ATTRIBUTE, buildThemeCss } from '../themes/buildThemeCss';
import { FindReplaceBar, type FindReplaceBarHandle } from '../search/FindReplaceBar';
import { pasteTabularClipboard, tableClipboardMarkdown } from '../tables/tableClipboard';
import { TableContextMenu, openTableContextMenu, type TableMenuPosition } from '../tables/TableContextMenu';
import { TableContextToolbar } from '../tables/TableContextToolbar';
import { TableInsertPicker } from '../tables/TableInsertPicker';
import { TableToolbarActions } from '../tables/TableToolbarActions';
import { THEMED_CLASS, editorProseClass } from '../themes/documentThemes';
import { ThemePicker } from '../themes/ThemePicker';
import { FormattingToolbar } from '../toolbar/FormattingToolbar';
import { selectedCodeBlockText } from '../views/codeBlockCommands';
import { copyTextToClipboard } from '../clipboard/copyTextToClipboard';
import type { DocumentEditorServices } from './documentEditorServices';
import {
  hasDataUrlImages,
  imageFilesOf,
  pasteHtmlWithDataImages,
  rehostRemoteImages,
  uploadImageFiles,
  type TransferReport,
} from './imageTransfers';
import { SaveStatus, type SaveState } from './SaveStatus';
import { editorScrollAnchors, readScrollAnchor, scrollTopOfAnchor } from './scrollAnchor';
import { EDITOR_SCROLL_CLASS, ReadingPlace } from './readingPlace';
import { attachScrollMemory } from './scrollMemory';
import { WindowedBlocks } from './windowedBlocks';
import { TitleField } from './TitleField';

/** The drag type of an item of the documents tree; such drags never drop into a document. */
export const DOCUMENT_TREE_DRAG_TYPE = 'application/x-vantrel-tree-item';
const INFO_LINE_MS = 5000;
// The character count of a large body is refreshed once typing pauses.
const CHAR_COUNT_DELAY_MS = 250;

export interface EditedDocument {
  docId: string;
  title: string;
  content: string;
  theme: string;
  coverImageSource: string;
  coverRatio?: string;
}

export interface DocumentPatch {
  title?: string;
  content?: string;
  theme?: string;
}

export interface DocumentEditorProps {
  document: EditedDocument;
  status: SaveState;
  saveErrorCode?: string;
  services: DocumentEditorServices;
  onChange: (patch: DocumentPatch) => void;
  /**
   * When given, an edit only reports that the text changed, with the function
   * that writes it as Markdown and passes it to `onChange` (at most once per
   * change): writing a large body on every key costs more than a frame.
   */
  onContentStale?: (collect: () => void) => void;
  onContentLoaded?: (content: string) => void;
  onImageSourceMapped?: (localURL: string, remoteURL: string) => void;
  onFlush: () => void;
  onEditorReady?: (editor: Editor | null) => void;
  scrollContainerRef?: RefObject<HTMLDivElement | null>;
  visible: boolean;
  outlineSlot?: ReactNode;
  leadingControls?: ReactNode;
  trailingControls?: ReactNode;
  onOpenCover?: () => void;
  scrollStorageScope?: string;
  /** The find bar, for the pane's menu actions. */
  findBarRef?: Ref<FindReplaceBarHandle>;
}

/** The latest value of a prop, for handlers that the editor keeps from its creation. */
function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

/** The user-timing mark of the latest body put into an editor's view, before the page lays it out; start-up measurements read it. */
const DOCUMENT_APPLIED_MARK = 'vantrel:document-applied';

/**
 * The writing surface of one document: title, status line, toolbar and the
 * formatted editor, with pasted, dropped and outside images brought into the
 * image store.
 */
export function DocumentEditor(props: DocumentEditorProps) {
  const { document: doc, services, visible } = props;
  const { texts } = services;
  const latest = useLatest(props);
  const [title, setTitle] = useState(doc.title);
  const [theme, setTheme] = useState(doc.theme);
  // A version taken from elsewhere changes the title and theme without remounting the editor.
  useEffect(() => setTitle(doc.title), [doc.title]);
  useEffect(() => setTheme(doc.theme), [doc.theme]);
  const [charCount, setCharCount] = useState(0);
  const [uploading, setUploading] = useState(0);
  const [errorLine, setErrorLine] = useState<string | null>(null);
  const [infoLine, setInfoLine] = useState<string | null>(null);
  const [tableMenu, setTableMenu] = useState<TableMenuPosition | null>(null);
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const ownScrollRef = useRef<HTMLDivElement | null>(null);
  const scrollRef = props.scrollContainerRef ?? ownScrollRef;

  const contentStale = useRef(false);
  const charCountTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const collectContent = useRef(() => {
    const current = editorRef.current;
    if (!contentStale.current || !current || current.isDestroyed) return;
    contentStale.current = false;
    latest.current.onChange({ content: getMarkdown(current) });
  }).current;

  const report = useMemo<TransferReport>(
    () => ({
      onUploading: (delta) => setUploading((count) => count + delta),
      onError: setErrorLine,
      onInfo: setInfoLine,
    }),
    [],
  );

  const extensions = useMemo(() => [...createEditorExtensions(texts.placeholder, services), WindowedBlocks, ReadingPlace], [services, texts.placeholder]);

  const editor = useEditor(
    {
      extensions,
      immediatelyRender: true,
      shouldRerenderOnTransaction: false,
      // Nothing listens for the framework's "delete" events, whose collection replays every
      // transaction's steps after it (a whole replace-all again).
      enableCoreExtensions: { delete: false },
      editorProps: {
        attributes: { class: editorProseClass(doc.theme), 'data-vantrel-editor-instance': doc.docId },
        transformPastedHTML: cleanPastedHtml,
        handlePaste: (view, event) => handlePaste(view, event),
        // A copied table reaches the plain-text clipboard in its stored form; anything else is left to the Markdown bridge.
        clipboardTextSerializer: (slice): string => tableMarkdownOf(slice),
        handleDrop: (view, event, slice, moved) => handleDrop(view, event as DragEvent, slice, moved),
        handleDOMEvents: {
          copy: (view, event) => copyCodeBlockText(view, event as ClipboardEvent),
          contextmenu: (_view, event) => openTableMenu(event as MouseEvent),
        },
      },
      onUpdate: ({ editor: current, transaction }) => {
        if (charCountTimer.current !== null) clearTimeout(charCountTimer.current);
        charCountTimer.current = setTimeout(() => {
          charCountTimer.current = null;
          if (!current.isDestroyed) setCharCount(characterCount(current.state.doc));
        }, CHAR_COUNT_DELAY_MS);
        if (transaction.getMeta(DESKTOP_IMAGE_MAPPING_META) || transaction.getMeta(VERSION_FROM_ELSEWHERE_META)) return;
        contentStale.current = true;
        const { onContentStale } = latest.current;
        if (onContentStale) onContentStale(collectContent);
        else collectContent();
      },
    },
    [extensions],
  );
  const editorRef = useLatest(editor);

  function handlePaste(_view: EditorView, event: ClipboardEvent): boolean {
    const current = editorRef.current;
    if (!current) return false;
    const files = imageFilesOf(event.clipboardData);
    if (files.length > 0) {
      event.preventDefault();
      void uploadImageFiles(current, files, latest.current.services, report);
      return true;
    }
    const html = event.clipboardData?.getData('text/html') ?? '';
    if (html && hasDataUrlImages(html)) {
      event.preventDefault();
      void pasteHtmlWithDataImages(current, cleanPastedHtml(html), latest.current.services, report);
      return true;
    }
    if (pasteTabularClipboard(current, event.clipboardData)) {
      event.preventDefault();
      return true;
    }
    // The default paste runs first; outside images it brought in are copied right after.
    setTimeout(() => void rehostRemoteImages(current, latest.current.services, report), 0);
    return false;
  }

  function tableMarkdownOf(slice: Slice): string {
    const current = editorRef.current;
    return (current && tableClipboardMarkdown(current, slice)) ?? '';
  }

  function openTableMenu(event: MouseEvent): boolean {
    const current = editorRef.current;
    const position: TableMenuPosition | null = current ? openTableContextMenu(current, event) : null;
    if (position) setTableMenu(position);
    return position !== null;
  }

  function handleDrop(_view: EditorView, event: DragEvent, _slice: Slice, moved: boolean): boolean {
    const current = editorRef.current;
    if (!current) return false;
    if (event.dataTransfer?.types.includes(DOCUMENT_TREE_DRAG_TYPE)) {
      event.preventDefault();
      return true;
    }
    const files = imageFilesOf(event.dataTransfer);
    if (files.length > 0) {
      event.preventDefault();
      const at = current.view.posAtCoords({ left: event.clientX, top: event.clientY });
      if (at) current.commands.setTextSelection(at.pos);
      void uploadImageFiles(current, files, latest.current.services, report);
      return true;
    }
    if (!moved) setTimeout(() => void rehostRemoteImages(current, latest.current.services, report), 0);
    return false;
  }

  // Loading: the stored body, normalised, goes in without counting as an edit; a
  // normalisation that changed it is saved by the next autosave.
  useEffect(() => {
    if (!editor) return;
    const stored = latest.current.document.content;
    const normalised = joinImageBeforeHeading(stored);
    const { parsedBodies } = latest.current.services;
    if (setMarkdown(editor, normalised, parsedBodies?.take(doc.docId, stored) ?? null)) parsedBodies?.keep(doc.docId, stored);
    // Only the latest is kept, so a long session does not collect one per load.
    performance.clearMarks(DOCUMENT_APPLIED_MARK);
    performance.mark(DOCUMENT_APPLIED_MARK);
    // Counting a long body's characters waits until it is on screen.
    const cancelCount = afterNextPaint(() => {
      if (!editor.isDestroyed) setCharCount(characterCount(editor.state.doc));
    });
    latest.current.onContentLoaded?.(normalised);
    if (normalised !== stored) latest.current.onChange({ content: normalised });
    return cancelCount;
  }, [editor, doc.docId, latest]);

  useEffect(() => {
    latest.current.onEditorReady?.(editor);
    return () => {
      // Text typed just before the editor goes is handed over while it still exists.
      collectContent();
      if (charCountTimer.current !== null) clearTimeout(charCountTimer.current);
      latest.current.onEditorReady?.(null);
    };
  }, [editor, latest, collectContent]);

  useEffect(() => {
    editor?.setOptions({
      editorProps: { ...editor.options.editorProps, attributes: { class: editorProseClass(theme), 'data-vantrel-editor-instance': doc.docId } },
    });
  }, [editor, theme, doc.docId]);

  // A local image uploaded in the shell: its service URL replaces the local one, as no edit.
  useEffect(() => {
    if (!editor) return;
    const onUploaded = (event: Event) => {
      const detail = (event as CustomEvent<{ localURL?: unknown; remoteURL?: unknown }>).detail;
      if (typeof detail?.localURL !== 'string' || typeof detail.remoteURL !== 'string') return;
      const scroller = scrollRef.current;
      const top = scroller?.scrollTop ?? 0;
      // Redrawn images out of view may take estimated heights: the block at the top edge is what stays put.
      const anchor = scroller ? readScrollAnchor(editor.view, scroller) : null;
      const replaced = replaceImageSource(editor, detail.localURL, detail.remoteURL);
      latest.current.onImageSourceMapped?.(detail.localURL, detail.remoteURL);
      if (!replaced || !scroller) return;
      const restore = () => {
        // The pane may be gone by the next frame; its editor then has no view to measure.
        if (editor.isDestroyed) return;
        scroller.scrollTop = (anchor && scrollTopOfAnchor(editor.view, scroller, anchor)) ?? top;
      };
      restore();
      requestAnimationFrame(restore);
    };
    window.addEventListener(DESKTOP_IMAGE_UPLOADED_EVENT, onUploaded);
    return () => window.removeEventListener(DESKTOP_IMAGE_UPLOADED_EVENT, onUploaded);
  }, [editor, latest, scrollRef]);

  // While shown, the scroll position is restored and remembered per account.
  const scrollScope = props.scrollStorageScope ?? '';
  useEffect(() => {
    const scroller = scrollRef.current;
    if (!visible || !editor || !scroller) return;
    return attachScrollMemory(doc.docId, scroller, scrollScope, editorScrollAnchors(editor.view, scroller));
  }, [visible, editor, doc.docId, scrollScope, scrollRef]);

  useEffect(() => {
    if (!infoLine) return;
    const timer = setTimeout(() => setInfoLine(null), INFO_LINE_MS);
    return () => clearTimeout(timer);
  }, [infoLine]);

  const changeTitle = (next: string) => {
    setTitle(next);
    props.onChange({ title: next });
  };
  const changeTheme = (next: string) => {
    setTheme(next);
    props.onChange({ theme: next });
    props.onFlush();
  };

  // Every pane keeps its own theme, scoped to its area: switching panes then restyles nothing.
  const themeCss = useMemo(() => buildThemeCss(theme, doc.docId), [theme, doc.docId]);
  const titleField = <TitleField value={title} placeholder={texts.titlePlaceholder} onChange={changeTitle} onEnter={() => editor?.commands.focus('start')} />;

  return (
    <div ref={setRoot} className="vt-document-editor flex h-full min-h-0 flex-col">
      <div className="vt-status-line flex flex-wrap items-center gap-3 border-b border-neutral-200 px-4 py-1.5 text-sm dark:border-neutral-800">
        {props.leadingControls}
        <span className="text-neutral-500">{services.format(texts.charCount, { n: charCount })}</span>
        {uploading > 0 && <span className="text-neutral-500">{services.format(texts.uploadingImages, { n: uploading })}</span>}
        {errorLine && (
          <button type="button" className="vt-error-line text-red-600" title={texts.dismiss} onClick={() => setErrorLine(null)}>
            {errorLine}
          </button>
        )}
        {infoLine && (
          <button type="button" className="vt-info-line text-neutral-600" title={texts.dismiss} onClick={() => setInfoLine(null)}>
            {infoLine}
          </button>
        )}
        <SaveStatus status={props.status} errorCode={props.saveErrorCode} texts={texts} errorText={services.errorText} onRetry={props.onFlush} />
        <span className="ml-auto" />
        <FindReplaceBar
          ref={props.findBarRef}
          editor={editor}
          title={title}
          root={root}
          texts={texts.find}
          formatText={services.format}
          hasOpenModal={services.hasOpenModal}
        />
        <ThemePicker value={theme} onChange={changeTheme} texts={texts} />
        {props.trailingControls}
      </div>
      <div className="flex min-h-0 flex-1">
        {props.outlineSlot}
        <div className="flex min-w-0 flex-1 flex-col">
          <FormattingToolbar
            editor={editor}
            texts={texts.toolbar}
            registerOpenModal={services.registerOpenModal}
            renderTableInsert={(current, disabled) => (
              <TableInsertPicker editor={current} disabled={disabled} label={texts.toolbar.insertTable} texts={texts.table} formatText={services.format} />
            )}
            renderTableActions={(current, shown) => <TableToolbarActions editor={current} texts={texts.table} tabbable={shown} />}
          />
          <div ref={scrollRef} className={`${EDITOR_SCROLL_CLASS} min-h-0 flex-1 overflow-y-auto`}>
            {themeCss && <style data-vantrel-document-theme="">{themeCss}</style>}
            <div
              data-vantrel-print-source=""
              {...{ [THEME_SCOPE_ATTRIBUTE]: doc.docId }}
              className={`mx-auto max-w-3xl px-6 py-6 ${theme ? THEMED_CLASS : ''}`}
            >
              {props.onOpenCover && (
                <div className="vantrel-doc-title-cover-controls mb-2 print:hidden">
                  <button type="button" className="text-sm text-neutral-500 hover:text-neutral-800" onClick={props.onOpenCover}>
                    {texts.wechatCoverTitle}
                  </button>
                </div>
              )}
              {doc.coverImageSource.trim() ? (
                <CoverBanner
                  coverRatio={doc.coverRatio ?? ''}
                  coverImageSource={doc.coverImageSource}
                  desktop={services.desktopImages}
                  failedText={texts.wechatCoverImageFailed}
                  titleField={titleField}
                />
              ) : (
                <div className="vantrel-doc-title-wrap">{titleField}</div>
              )}
              <EditorContent editor={editor} />
            </div>
          </div>
        </div>
      </div>
      {editor && visible && <TableContextToolbar editor={editor} texts={texts.table} formatText={services.format} confirm={services.confirm} />}
      {editor && visible && tableMenu && <TableContextMenu editor={editor} position={tableMenu} texts={texts.table} onClose={() => setTableMenu(null)} />}
    </div>
  );
}

const blockCharacters = new WeakMap<ProseMirrorNode, number>();

/** The document's character count; each top-level block's is kept, so a keystroke counts one block again, not a megabyte. */
export function characterCount(doc: ProseMirrorNode): number {
  let count = 0;
  doc.forEach((block) => {
    let length = blockCharacters.get(block);
    if (length === undefined) {
      length = block.textContent.length;
      blockCharacters.set(block, length);
    }
    count += length;
  });
  return count;
}

function copyCodeBlockText(view: EditorView, event: ClipboardEvent): boolean {
  const text = selectedCodeBlockText(view.state);
  if (text === null) return false;
  event.preventDefault();
  if (event.clipboardData) event.clipboardData.setData('text/plain', text);
  else void copyTextToClipboard(text);
  return true;
}
