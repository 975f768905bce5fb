import { FilePlus2, FolderPlus, FolderTree, PanelLeftClose, Upload } from 'lucide-react';
import { startTransition, useCallback, useEffect, useMemo, useReducer, useRef, useState, type DragEvent, type KeyboardEvent, type MouseEvent, type PointerEvent } from 'react';
import { afterPaint } from '../../editor/idle';
import { ContextMenu, type ContextMenuItem } from '../../editor/toolbar/ContextMenu';
import type { DocumentSummary, Folder, TreeItem } from '../../frame/api/operations/library';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { DATE_LOCALE_TAGS, type Locale } from '../../frame/i18n/locales';
import { hasOpenModal } from '../../frame/ui/modals';
import {
  buildFolderTree,
  canNestFolderAt,
  checkTreeItemsMove,
  computeReorder,
  docKey,
  folderKey,
  folderOrder,
  itemOfKey,
  normalizeTreeSelection,
  visibleTreeRows,
  type FolderTreeLevel,
  type RevisionedTreeItem,
  type TreeRow,
  type TreeRowCache,
} from '../../library/tree/documentTree';
import {
  activeTreeDrag,
  buildTreeDragPayload,
  draggedDocumentIds,
  isFileDrag,
  isTreeDrag,
  markdownFiles,
  planTreeDrop,
  readTreeDragData,
  setActiveTreeDrag,
  writeTreeDragData,
  type TreeDragPayload,
} from '../../library/tree/treeDrag';
import { EMPTY_TREE_SELECTION, nextFocusIndex, parentRowIndex, rowsInBand, treeSelectionReducer } from '../../library/tree/treeSelection';
import { TREE_ROW_HEIGHT, treeRowId } from './treeRowViews';
import { TreeRowItem, type TreeRowApi } from './TreeRowItem';
import { TreeSelectionBar, type MoveTarget } from './TreeSelectionBar';
import { TreeRowWindow } from './TreeRowWindow';
import { IMPORT_FILE_ACCEPT } from '../../library/transfer/documentTransferCore';

const MARQUEE_THRESHOLD = 4;

export interface DocumentsPanelProps {
  documents: DocumentSummary[];
  folders: Folder[];
  activeDocId: string | null;
  loading: boolean;
  creating: boolean;
  importing?: boolean;
  importBlocked?: boolean;
  notice?: string | null;
  error?: string | null;
  /** A folder just created with New folder, whose name enters edit mode once it is listed. */
  autoEditFolderId?: string | null;
  onAutoEditDone?: () => void;
  onSelect: (docId: string) => void;
  onCreate: (folderId: string | null) => void;
  onCreateFolder: (parentId: string | null) => void;
  onRenameFolder: (folderId: string, name: string) => void;
  onRenameDoc: (docId: string, title: string) => Promise<boolean>;
  onDelete: (docId: string, title: string) => void;
  onDeleteMany: (items: RevisionedTreeItem[]) => Promise<boolean>;
  onDeleteFolder: (folderId: string, name: string) => void;
  onMoveDoc: (docId: string, folderId: string | null) => void;
  onMoveMany: (items: RevisionedTreeItem[], folderId: string | null) => Promise<boolean>;
  onReorderDocuments: (docId: string, folderId: string | null, orderedDocIds: string[]) => void;
  onMoveFolder: (folderId: string, parentId: string | null) => void;
  /** Imports Markdown files into a folder (none: the root); without it the panel neither offers imports nor accepts file drops. */
  onImport?: (files: File[], folderId?: string | null) => void;
  onCollapse?: () => void;
}

interface Editing {
  kind: 'folder' | 'doc';
  id: string;
  saving: boolean;
  failed: boolean;
}

type DropMark = { key: string; place: 'into' | 'before' | 'after' } | { key: 'root'; place: 'into' };

interface Marquee {
  startX: number;
  startY: number;
  additive: boolean;
  base: string[];
  active: boolean;
  rect: { left: number; top: number; width: number; height: number } | null;
}

/**
 * The date format of each interface locale, made when a row first shows a date and kept for the session: making
 * one loads the locale's calendar data, which costs the first render of a panel of folders alone nothing.
 */
const dateFormats = new Map<Locale, Intl.DateTimeFormat>();
function dateFormat(locale: Locale): Intl.DateTimeFormat {
  let format = dateFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(DATE_LOCALE_TAGS[locale]);
    dateFormats.set(locale, format);
  }
  return format;
}

const EMPTY_TREE: FolderTreeLevel = { folders: [], docs: [] };

/**
 * Whether the tree is drawn yet. The first render with folders or documents to show (when the panel mounts with
 * them, or when they arrive while it shows it is loading) draws the panel's frame and header alone, and they are
 * painted in the coming frame; the tree model and its rows follow in a render of their own after that frame, which
 * React runs in slices. Ten thousand documents would otherwise hold that frame up for the whole build of the tree
 * and the drawing of its rows. Later changes redraw the tree at once.
 */
function useTreeAfterFirstFrame(hasItems: boolean): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (shown || !hasItems) return;
    return afterPaint(() => startTransition(() => setShown(true)));
  }, [shown, hasItems]);
  return shown;
}

const isTextTarget = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || target.closest('input, textarea, select, [contenteditable="true"]') !== null);

/** The folder and document tree of the editor page. It shows data; every change goes back to the page through its callbacks. */
export function DocumentsPanel(props: DocumentsPanelProps) {
  const { documents, folders, activeDocId, loading, creating, notice, error, onImport } = props;
  const { t, locale } = useI18n();
  const texts = t.editor;
  const latest = useRef(props);
  latest.current = props;

  const treeShown = useTreeAfterFirstFrame(folders.length > 0 || documents.length > 0);
  const tree = useMemo(() => (treeShown ? buildFolderTree(folders, documents) : EMPTY_TREE), [treeShown, folders, documents]);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  // Rows that did not change keep their objects, so opening a folder redraws only the rows it moves or adds.
  const [rowCache] = useState<TreeRowCache>(() => new WeakMap());
  const rows = useMemo(() => visibleTreeRows(tree, expanded, rowCache), [tree, expanded, rowCache]);
  const keysOf = (list: readonly TreeRow[]) => list.map((row) => row.key);
  const indexOfKey = (key: string | null) => (key === null ? -1 : rows.findIndex((row) => row.key === key));
  const folderById = useMemo(() => new Map(folders.map((folder) => [folder.folderId, folder])), [folders]);

  const [selection, dispatch] = useReducer(treeSelectionReducer, EMPTY_TREE_SELECTION);
  const selectionRef = useRef(selection);
  selectionRef.current = selection;
  const [editing, setEditing] = useState<Editing | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; row: TreeRow | null } | null>(null);
  const [moveMenuOpen, setMoveMenuOpen] = useState(false);
  const [drop, setDrop] = useState<DropMark | null>(null);
  const [fileTarget, setFileTarget] = useState<string | 'root' | null>(null);
  const [marquee, setMarquee] = useState<Marquee | null>(null);
  const marqueeRef = useRef<Marquee | null>(null);

  const scroller = useRef<HTMLDivElement>(null);
  // Dates of the interface locale, each formatted once.
  const dateText = useMemo(() => {
    const cache = new Map<string, string>();
    return (iso: string | null) => {
      if (!iso) return '';
      let text = cache.get(iso);
      if (text === undefined) {
        const date = new Date(iso);
        text = Number.isNaN(date.getTime()) ? '' : dateFormat(locale).format(date);
        cache.set(iso, text);
      }
      return text;
    };
  }, [locale]);
  const acceptsFiles = Boolean(onImport) && !props.importing && !props.importBlocked;

  // Selected keys whose items are gone leave the selection.
  useEffect(() => {
    const { selected, anchor, focus } = selectionRef.current;
    if (selected.size === 0 && anchor === null && focus === null) return;
    const existing = new Set<string>([...folders.map((folder) => folderKey(folder.folderId)), ...documents.map((doc) => docKey(doc.docId))]);
    dispatch({ type: 'prune', existing });
  }, [folders, documents]);

  const expand = useCallback((folderId: string | null) => {
    if (folderId === null) return;
    setExpanded((current) => (current.has(folderId) ? current : new Set(current).add(folderId)));
  }, []);
  const toggleFolder = (folderId: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (!next.delete(folderId)) next.add(folderId);
      return next;
    });

  const scrollToIndex = useCallback((index: number) => {
    const element = scroller.current;
    if (!element || index < 0) return;
    const top = index * TREE_ROW_HEIGHT;
    if (top < element.scrollTop) element.scrollTop = top;
    else if (top + TREE_ROW_HEIGHT > element.scrollTop + element.clientHeight) element.scrollTop = top + TREE_ROW_HEIGHT - element.clientHeight;
  }, []);

  // A folder made with New folder enters edit mode once listed, with its parents expanded.
  const { autoEditFolderId } = props;
  useEffect(() => {
    if (!autoEditFolderId || !folderById.has(autoEditFolderId)) return;
    setExpanded((current) => {
      const next = new Set(current);
      const seen = new Set<string>();
      for (let parent = folderById.get(autoEditFolderId)?.parentFolderId ?? null; parent !== null && !seen.has(parent); parent = folderById.get(parent)?.parentFolderId ?? null) {
        seen.add(parent);
        next.add(parent);
      }
      return next;
    });
    setEditing({ kind: 'folder', id: autoEditFolderId, saving: false, failed: false });
    latest.current.onAutoEditDone?.();
  }, [autoEditFolderId, folderById]);
  useEffect(() => {
    if (!editing) return;
    const key = editing.kind === 'folder' ? folderKey(editing.id) : docKey(editing.id);
    scrollToIndex(rows.findIndex((row) => row.key === key));
  }, [editing, rows, scrollToIndex]);

  const selectedItems = useCallback((): TreeItem[] => [...selectionRef.current.selected].flatMap((key) => itemOfKey(key) ?? []), []);
  const normalizedSelection = () => normalizeTreeSelection(selectedItems(), folders, documents);

  // Escape clears the selection unless something else took the key.
  const menuOpen = menu !== null || moveMenuOpen;
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || hasOpenModal() || menuOpen) return;
      dispatch({ type: 'clear' });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [menuOpen]);

  const click = (row: TreeRow, modifiers: { shift: boolean; toggle: boolean }) => {
    if (modifiers.toggle) {
      dispatch({ type: 'toggle', key: row.key });
      return;
    }
    if (modifiers.shift) {
      dispatch({ type: 'range', key: row.key, rows: keysOf(rows) });
      return;
    }
    dispatch({ type: 'select', key: row.key });
    if (row.kind === 'doc') latest.current.onSelect(row.id);
    else toggleFolder(row.id);
  };

  const startRename = (row: TreeRow) => setEditing({ kind: row.kind, id: row.id, saving: false, failed: false });

  const commitFolderName = (folder: Folder, value: string) => {
    setEditing(null);
    const name = value.trim();
    if (name !== folder.name) latest.current.onRenameFolder(folder.folderId, name);
  };

  const commitDocumentTitle = async (doc: DocumentSummary, value: string, failedBefore: boolean) => {
    const title = value.trim();
    if (title === '' || (title === doc.title && !failedBefore)) {
      setEditing(null);
      return;
    }
    setEditing({ kind: 'doc', id: doc.docId, saving: true, failed: failedBefore });
    const saved = await latest.current.onRenameDoc(doc.docId, title).catch(() => false);
    setEditing((current) => (current?.kind === 'doc' && current.id === doc.docId ? (saved ? null : { ...current, saving: false, failed: true }) : current));
  };

  // Keyboard in the tree: focus moves over the row model, not over mounted rows.
  const onTreeKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (isTextTarget(event.target) || event.nativeEvent.isComposing) return;
    const toggle = event.metaKey || event.ctrlKey;
    const focusIndex = indexOfKey(selection.focus);
    const focused = focusIndex >= 0 ? rows[focusIndex] : undefined;
    const focusAt = (index: number, extend = false, select = false) => {
      if (index < 0 || index >= rows.length) return;
      dispatch({ type: 'focus', key: rows[index].key, rows: keysOf(rows), extend, select });
      scrollToIndex(index);
    };
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp':
      case 'Home':
      case 'End':
        event.preventDefault();
        focusAt(nextFocusIndex(rows.length, focusIndex, event.key), event.shiftKey, !toggle);
        return;
      case 'ArrowRight':
        if (focused?.kind !== 'folder') return;
        event.preventDefault();
        if (!focused.expanded) expand(focused.id);
        else if (rows[focusIndex + 1]?.depth > focused.depth) focusAt(focusIndex + 1);
        return;
      case 'ArrowLeft':
        if (!focused) return;
        event.preventDefault();
        if (focused.kind === 'folder' && focused.expanded) toggleFolder(focused.id);
        else focusAt(parentRowIndex((index) => rows[index].depth, focusIndex));
        return;
      case 'Enter':
      case ' ':
        if (!focused) return;
        event.preventDefault();
        click(focused, { shift: event.shiftKey, toggle });
        return;
      case 'F2':
        if (!focused) return;
        event.preventDefault();
        startRename(focused);
        return;
      default:
    }
  };

  // Marquee: a press on empty tree space draws a rectangle selecting the rows it touches.
  const contentY = (clientY: number) => {
    const element = scroller.current!;
    return clientY - element.getBoundingClientRect().top + element.scrollTop;
  };
  const onTreePointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || (event.target as HTMLElement).closest('[data-tree-row], button, input')) return;
    const element = scroller.current!;
    const box = element.getBoundingClientRect();
    if (event.clientX - box.left >= element.clientWidth) return; // the scroll bar
    const additive = event.metaKey || event.ctrlKey;
    const start: Marquee = { startX: event.clientX - box.left, startY: contentY(event.clientY), additive, base: additive ? [...selection.selected] : [], active: false, rect: null };
    marqueeRef.current = start;
    setMarquee(start);
  };
  useEffect(() => {
    if (!marquee) return;
    const end = (cancelled: boolean) => {
      const current = marqueeRef.current;
      marqueeRef.current = null;
      setMarquee(null);
      if (!cancelled && current && !current.active && !current.additive) dispatch({ type: 'clear' });
    };
    const onMove = (event: globalThis.PointerEvent) => {
      const current = marqueeRef.current;
      const element = scroller.current;
      if (!current || !element) return;
      const box = element.getBoundingClientRect();
      const x = event.clientX - box.left;
      const y = contentY(event.clientY);
      if (!current.active && Math.hypot(x - current.startX, y - current.startY) < MARQUEE_THRESHOLD) return;
      const band = rowsInBand(rows.length, TREE_ROW_HEIGHT, current.startY, y);
      const next: Marquee = {
        ...current,
        active: true,
        rect: { left: Math.min(x, current.startX), top: Math.min(y, current.startY), width: Math.abs(x - current.startX), height: Math.abs(y - current.startY) },
      };
      marqueeRef.current = next;
      setMarquee(next);
      dispatch({ type: 'marquee', base: current.base, hit: band.last >= band.first ? keysOf(rows.slice(band.first, band.last + 1)) : [] });
    };
    const onUp = () => end(false);
    const onCancel = () => end(true);
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
    window.addEventListener('blur', onCancel);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      window.removeEventListener('blur', onCancel);
    };
    // The listeners live for one marquee; they read the latest state through refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [marquee !== null, rows]);

  // Drag and drop.
  const runDrop = (payload: TreeDragPayload, target: string | null) => {
    const plan = planTreeDrop(payload, folders, documents, target);
    if (!plan) return;
    const page = latest.current;
    if (plan.type === 'many') {
      void page.onMoveMany(plan.items, target).then((moved) => moved && dispatch({ type: 'clear' }));
    } else if (plan.type === 'folder') page.onMoveFolder(plan.id, target);
    else page.onMoveDoc(plan.id, target);
    expand(target);
  };
  const importFiles = (files: FileList, folderId: string | null) => {
    const markdown = markdownFiles(files);
    if (markdown.length === 0 || !onImport) return;
    onImport(markdown, folderId);
    expand(folderId);
  };
  const endDrag = () => {
    setDrop(null);
    setFileTarget(null);
  };

  const onRowDragStart = (event: DragEvent<HTMLDivElement>, row: TreeRow) => {
    const payload = buildTreeDragPayload({ kind: row.kind, id: row.id }, selectedItems());
    writeTreeDragData(event.dataTransfer, payload);
    setActiveTreeDrag(payload);
  };
  const onRowDragOver = (event: DragEvent<HTMLDivElement>, row: TreeRow) => {
    const data = event.dataTransfer;
    if (isTreeDrag(data)) {
      event.stopPropagation();
      const payload = activeTreeDrag();
      let mark: DropMark | null = null;
      if (payload && row.kind === 'folder') {
        if (planTreeDrop(payload, folders, documents, row.id)) mark = { key: row.key, place: 'into' };
      } else if (payload) {
        const box = event.currentTarget.getBoundingClientRect();
        const place = event.clientY < box.top + box.height / 2 ? 'before' : 'after';
        const ids = draggedDocumentIds(payload);
        if (ids && computeReorder(documents, ids, row.id, place)) mark = { key: row.key, place };
      }
      setDrop(mark);
      if (mark) {
        event.preventDefault();
        data.dropEffect = 'move';
      }
      return;
    }
    if (isFileDrag(data) && acceptsFiles && row.kind === 'folder') {
      event.stopPropagation();
      event.preventDefault();
      data.dropEffect = 'copy';
      setFileTarget(row.id);
    }
  };
  const onRowDrop = (event: DragEvent<HTMLDivElement>, row: TreeRow) => {
    const data = event.dataTransfer;
    if (isTreeDrag(data)) {
      event.stopPropagation();
      event.preventDefault();
      endDrag();
      const payload = readTreeDragData(data) ?? activeTreeDrag();
      if (!payload) return;
      if (row.kind === 'folder') {
        runDrop(payload, row.id);
        return;
      }
      const box = event.currentTarget.getBoundingClientRect();
      const ids = draggedDocumentIds(payload);
      const order = ids && computeReorder(documents, ids, row.id, event.clientY < box.top + box.height / 2 ? 'before' : 'after');
      if (order) latest.current.onReorderDocuments(payload.id, order.folderId, order.docIds);
      return;
    }
    if (isFileDrag(data) && acceptsFiles && row.kind === 'folder') {
      event.stopPropagation();
      event.preventDefault();
      endDrag();
      importFiles(data.files, row.id);
    }
  };
  const onTreeDragOver = (event: DragEvent<HTMLDivElement>) => {
    const data = event.dataTransfer;
    if (isTreeDrag(data)) {
      const payload = activeTreeDrag();
      const allowed = payload !== null && planTreeDrop(payload, folders, documents, null) !== null;
      setDrop(allowed ? { key: 'root', place: 'into' } : null);
      if (allowed) {
        event.preventDefault();
        data.dropEffect = 'move';
      }
    } else if (isFileDrag(data) && acceptsFiles) {
      event.preventDefault();
      data.dropEffect = 'copy';
      setFileTarget('root');
    }
  };
  const onTreeDrop = (event: DragEvent<HTMLDivElement>) => {
    const data = event.dataTransfer;
    endDrag();
    if (isTreeDrag(data)) {
      event.preventDefault();
      const payload = readTreeDragData(data) ?? activeTreeDrag();
      if (payload) runDrop(payload, null);
    } else if (isFileDrag(data) && acceptsFiles) {
      event.preventDefault();
      importFiles(data.files, null);
    }
  };
  const onTreeDragLeave = (event: DragEvent<HTMLDivElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) endDrag();
  };

  // Context menu.
  const menuItems = (row: TreeRow | null): ContextMenuItem[] => {
    const target = row === null ? null : row.kind === 'folder' ? row.id : row.doc.folderId !== null && folderById.has(row.doc.folderId) ? row.doc.folderId : null;
    // Looked up when a menu opens, not on every render of the panel.
    const depth = target === null ? -1 : (folderOrder(tree).find(({ folder }) => folder.folderId === target)?.depth ?? Number.POSITIVE_INFINITY);
    const page = latest.current;
    const items: ContextMenuItem[] = [
      {
        key: 'new-document',
        label: target === null ? texts.newDocument : texts.newDocumentHere,
        icon: <FilePlus2 className="h-4 w-4" />,
        disabled: creating,
        onSelect: () => {
          expand(target);
          page.onCreate(target);
        },
      },
      {
        key: 'new-folder',
        label: target === null ? texts.newFolder : texts.newSubfolder,
        icon: <FolderPlus className="h-4 w-4" />,
        disabled: !canNestFolderAt(depth),
        onSelect: () => {
          expand(target);
          page.onCreateFolder(target);
        },
      },
    ];
    if (row?.kind === 'folder') {
      items.push(
        { key: 'rename', label: texts.renameFolder, separatorBefore: true, onSelect: () => startRename(row) },
        { key: 'delete', label: texts.deleteFolder, danger: true, onSelect: () => page.onDeleteFolder(row.id, row.folder.name) },
      );
    } else if (row?.kind === 'doc') {
      items.push(
        { key: 'rename', label: texts.renameDocument, separatorBefore: true, onSelect: () => startRename(row) },
        { key: 'delete', label: texts.deleteDocument, danger: true, onSelect: () => page.onDelete(row.id, row.doc.title) },
      );
    }
    return items;
  };

  const moveTargets = (): MoveTarget[] => {
    const items = normalizedSelection();
    const target = (folderId: string | null, label: string, depth: number): MoveTarget => ({ folderId, label, depth, enabled: checkTreeItemsMove(items, folders, documents, folderId) !== null });
    return [target(null, texts.rootFolder, 0), ...folderOrder(tree).map(({ folder, depth }) => target(folder.folderId, folder.name.trim() || texts.untitledFolder, depth))];
  };

  // Rows are memoised: they read the panel's latest handlers through one stable object.
  const rowApi = useRef({} as TreeRowApi).current;
  Object.assign(rowApi, {
    click,
    startRename,
    commitFolderName,
    commitDocumentTitle: (doc: DocumentSummary, value: string, failedBefore: boolean) => void commitDocumentTitle(doc, value, failedBefore),
    cancelRename: () => setEditing(null),
    deleteFolder: (folder: Folder) => latest.current.onDeleteFolder(folder.folderId, folder.name),
    deleteDocument: (doc: DocumentSummary) => latest.current.onDelete(doc.docId, doc.title),
    renameActive: (row: TreeRow) => {
      dispatch({ type: 'select', key: row.key });
      startRename(row);
    },
    contextMenu: (event: MouseEvent, row: TreeRow) => setMenu({ x: event.clientX, y: event.clientY, row }),
    dragStart: onRowDragStart,
    dragEnd: () => {
      setActiveTreeDrag(null);
      endDrag();
    },
    dragOver: onRowDragOver,
    drop: onRowDrop,
  } satisfies TreeRowApi);
  const multiple = selection.selected.size > 1;

  const empty = !loading && folders.length === 0 && documents.length === 0;
  const focusIndex = useMemo(() => (selection.focus === null ? -1 : rows.findIndex((row) => row.key === selection.focus)), [rows, selection.focus]);
  const renderRow = (index: number) => {
    const row = rows[index];
    const isEditing = editing !== null && editing.kind === row.kind && editing.id === row.id;
    const focused = selection.focus === row.key;
    return (
      <TreeRowItem
        key={row.key}
        row={row}
        elementId={focused ? treeRowId(index) : undefined}
        selected={selection.selected.has(row.key)}
        highlighted={multiple && selection.selected.has(row.key)}
        active={row.kind === 'doc' && row.id === activeDocId}
        focused={focused}
        mark={drop && drop.key === row.key ? drop.place : row.kind === 'folder' && fileTarget === row.id ? 'into' : null}
        editing={isEditing ? editing : null}
        date={row.kind === 'doc' ? dateText(row.doc.updatedAt) : ''}
        texts={texts}
        api={rowApi}
      />
    );
  };
  const headerButton = 'rounded p-1 text-neutral-500 hover:bg-neutral-100 disabled:opacity-40 dark:hover:bg-neutral-800';

  return (
    <section className="vt-documents-panel flex h-full min-h-0 flex-col" aria-label={texts.documentsPanel} data-documents-panel>
      <header className="flex items-center gap-1 border-b border-neutral-200 px-2 py-1.5 dark:border-neutral-800">
        <FolderTree aria-hidden="true" className="h-4 w-4 text-neutral-500" />
        <h2 className="mr-auto text-sm font-semibold">{texts.documentsPanel}</h2>
        {onImport && <ImportButton texts={t.transfer} disabled={!acceptsFiles} onFiles={(files) => onImport(Array.from(files), null)} />}
        <button type="button" className={headerButton} title={texts.newFolder} aria-label={texts.newFolder} onClick={() => props.onCreateFolder(null)}>
          <FolderPlus aria-hidden="true" className="h-4 w-4" />
        </button>
        <button type="button" className={headerButton} title={texts.newDocument} aria-label={texts.newDocument} disabled={creating} onClick={() => props.onCreate(null)}>
          <FilePlus2 aria-hidden="true" className="h-4 w-4" />
        </button>
        {props.onCollapse && (
          <button type="button" className={headerButton} title={texts.collapsePanel} aria-label={texts.collapsePanel} onClick={props.onCollapse}>
            <PanelLeftClose aria-hidden="true" className="h-4 w-4" />
          </button>
        )}
      </header>
      {error ? (
        <p role="alert" className="px-3 py-1 text-xs text-red-600">
          {error}
        </p>
      ) : notice ? (
        <p role="status" className="px-3 py-1 text-xs text-green-700">
          {notice}
        </p>
      ) : null}
      <p role="status" className="sr-only">
        {multiple ? formatMessage(texts.selectedItems, { count: selection.selected.size }) : ''}
      </p>
      {multiple && (
        <TreeSelectionBar
          count={selection.selected.size}
          texts={texts}
          targets={moveTargets}
          onMenuOpenChange={setMoveMenuOpen}
          onMove={(folderId) => void props.onMoveMany(normalizedSelection(), folderId).then((moved) => moved && dispatch({ type: 'clear' }))}
          onDelete={() => void props.onDeleteMany(normalizedSelection()).then((deleted) => deleted && dispatch({ type: 'clear' }))}
          onClear={() => dispatch({ type: 'clear' })}
        />
      )}
      {loading && <p className="px-3 py-2 text-sm text-neutral-500">{texts.loading}</p>}
      {empty && <p className="px-3 py-2 text-sm text-neutral-500">{texts.emptyDocuments}</p>}
      <TreeRowWindow
        scroller={scroller}
        count={rows.length}
        focusIndex={focusIndex}
        renderRow={renderRow}
        role="tree"
        aria-label={texts.documentsPanel}
        aria-multiselectable="true"
        tabIndex={0}
        className={`relative min-h-0 flex-1 overflow-y-auto overflow-x-hidden outline-none [overflow-anchor:none] ${fileTarget === 'root' || drop?.key === 'root' ? 'bg-blue-50/60 dark:bg-blue-950/40' : ''}`}
        onKeyDown={onTreeKeyDown}
        onPointerDown={onTreePointerDown}
        onContextMenu={(event) => {
          event.preventDefault();
          setMenu({ x: event.clientX, y: event.clientY, row: null });
        }}
        onDragOver={onTreeDragOver}
        onDragLeave={onTreeDragLeave}
        onDrop={onTreeDrop}
      >
        {marquee?.rect && (
          <div
            aria-hidden="true"
            className="pointer-events-none absolute border border-blue-400 bg-blue-400/10"
            style={{ left: marquee.rect.left, top: marquee.rect.top, width: marquee.rect.width, height: marquee.rect.height }}
          />
        )}
        {drop?.key === 'root' && <p className="sticky bottom-0 bg-white/90 px-3 py-1 text-center text-xs text-blue-700 dark:bg-neutral-900/90">{texts.dropToRoot}</p>}
        {fileTarget !== null && <p className="sticky bottom-0 bg-white/90 px-3 py-1 text-center text-xs text-blue-700 dark:bg-neutral-900/90">{t.transfer.importDropHint}</p>}
      </TreeRowWindow>
      {menu && <ContextMenu x={menu.x} y={menu.y} label={texts.treeMenu} items={menuItems(menu.row)} onClose={() => setMenu(null)} />}
    </section>
  );
}

function ImportButton({ texts, disabled, onFiles }: { texts: { importButton: string; importHint: string }; disabled: boolean; onFiles: (files: FileList) => void }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <button type="button" className="rounded p-1 text-neutral-500 hover:bg-neutral-100 disabled:opacity-40 dark:hover:bg-neutral-800" title={texts.importHint} aria-label={texts.importButton} disabled={disabled} onClick={() => input.current?.click()}>
        <Upload aria-hidden="true" className="h-4 w-4" />
      </button>
      <input
        ref={input}
        type="file"
        multiple
        accept={IMPORT_FILE_ACCEPT}
        hidden
        onChange={(event) => {
          if (event.target.files) onFiles(event.target.files);
          event.target.value = '';
        }}
      />
    </>
  );
}
