import { memo, useState, type CSSProperties, type DragEvent, type MouseEvent } from 'react';
import type { DocumentSummary, Folder } from '../../frame/api/operations/library';
import type { TreeRow } from '../../library/tree/documentTree';
import type { EditorPageTexts } from '../editorPageTexts';
import { RenameField } from './RenameField';
import { DocumentRowContent, FolderRowContent, TREE_ROW_HEIGHT, treeRowId } from './treeRowViews';

export interface RowEditing {
  saving: boolean;
  failed: boolean;
}

/** What a row asks of the panel; one stable object whose members are always the panel's latest. */
export interface TreeRowApi {
  click: (row: TreeRow, modifiers: { shift: boolean; toggle: boolean }) => void;
  startRename: (row: TreeRow) => void;
  renameActive: (row: TreeRow) => void;
  commitFolderName: (folder: Folder, value: string) => void;
  commitDocumentTitle: (doc: DocumentSummary, value: string, failedBefore: boolean) => void;
  cancelRename: () => void;
  deleteFolder: (folder: Folder) => void;
  deleteDocument: (doc: DocumentSummary) => void;
  contextMenu: (event: MouseEvent, row: TreeRow) => void;
  dragStart: (event: DragEvent<HTMLDivElement>, row: TreeRow) => void;
  dragEnd: () => void;
  dragOver: (event: DragEvent<HTMLDivElement>, row: TreeRow) => void;
  drop: (event: DragEvent<HTMLDivElement>, row: TreeRow) => void;
}

interface TreeRowItemProps {
  row: TreeRow;
  index: number;
  selected: boolean;
  /** Selection is shown only while several items are selected. */
  highlighted: boolean;
  active: boolean;
  focused: boolean;
  mark: 'into' | 'before' | 'after' | null;
  editing: RowEditing | null;
  date: string;
  texts: EditorPageTexts;
  api: TreeRowApi;
}

/** One row of the tree, positioned by its index in the row model; re-rendered only when its own state changes. */
export const TreeRowItem = memo(function TreeRowItem({ row, index, selected, highlighted, active, focused, mark, editing, date, texts, api }: TreeRowItemProps) {
  const [hovered, setHovered] = useState(false);
  const actions = hovered || focused;
  const indent = row.kind === 'folder' ? row.depth * 8 : row.depth * 8 + 26;
  const name = !editing ? null : row.kind === 'folder' ? (
    <RenameField
      initial={row.folder.name}
      label={texts.renameFolder}
      placeholder={texts.folderNamePlaceholder}
      onCommit={(value) => api.commitFolderName(row.folder, value)}
      onCancel={api.cancelRename}
    />
  ) : (
    <RenameField
      initial={row.doc.title}
      label={texts.renameDocument}
      saving={editing.saving}
      error={editing.failed ? texts.renameDocumentFailed : null}
      onCommit={(value) => api.commitDocumentTitle(row.doc, value, editing.failed)}
      onCancel={api.cancelRename}
    />
  );
  return (
    <div
      id={treeRowId(index)}
      role="treeitem"
      data-tree-row={row.key}
      aria-level={row.depth + 1}
      aria-selected={selected}
      aria-expanded={row.kind === 'folder' ? row.expanded : undefined}
      aria-current={active ? 'page' : undefined}
      draggable={!editing}
      className={`${row.guides > 0 ? 'vt-tree-guides ' : ''}group absolute left-0 right-0 flex cursor-default select-none items-center gap-1 pr-2 text-sm ${editing ? 'z-10 min-h-[30px] bg-white dark:bg-neutral-900' : 'h-[30px]'} ${
        highlighted ? 'bg-blue-100 dark:bg-blue-950' : active ? 'bg-neutral-100 font-medium dark:bg-neutral-800' : 'hover:bg-neutral-50 dark:hover:bg-neutral-900'
      } ${mark === 'into' ? 'ring-2 ring-inset ring-blue-400' : ''} ${focused ? 'outline outline-1 -outline-offset-1 outline-blue-300' : ''}`}
      // The vertical guide lines of the expanded folders the row lies in are its background (documentsTree.css).
      style={{ top: index * TREE_ROW_HEIGHT, paddingLeft: indent + 4, contain: 'layout style', ...(row.guides > 0 && ({ '--vt-tree-guides': row.guides } as CSSProperties)) }}
      onClick={(event) => api.click(row, { shift: event.shiftKey, toggle: event.metaKey || event.ctrlKey })}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
        api.contextMenu(event, row);
      }}
      onDragStart={(event) => api.dragStart(event, row)}
      onDragEnd={api.dragEnd}
      onDragOver={(event) => api.dragOver(event, row)}
      onDrop={(event) => api.drop(event, row)}
    >
      {mark === 'before' && <span aria-hidden="true" className="absolute inset-x-0 top-0 h-0.5 bg-blue-500" />}
      {mark === 'after' && <span aria-hidden="true" className="absolute inset-x-0 bottom-0 h-0.5 bg-blue-500" />}
      {row.kind === 'folder' ? (
        <FolderRowContent
          folder={row.folder}
          expanded={row.expanded}
          texts={texts}
          nameSlot={name}
          actions={actions}
          onRename={() => api.startRename(row)}
          onDelete={() => api.deleteFolder(row.folder)}
          onNameDoubleClick={() => api.startRename(row)}
        />
      ) : (
        <DocumentRowContent
          doc={row.doc}
          texts={texts}
          actions={actions}
          untitled={texts.untitled}
          date={date}
          nameSlot={name}
          onRename={() => api.startRename(row)}
          onDelete={() => api.deleteDocument(row.doc)}
          onTitleClick={(event: MouseEvent) => {
            // A real click on the open document's title renames it.
            if (active && event.detail > 0 && !event.shiftKey && !event.metaKey && !event.ctrlKey && !event.altKey) {
              event.stopPropagation();
              api.renameActive(row);
            }
          }}
          onTitleDoubleClick={() => api.startRename(row)}
        />
      )}
    </div>
  );
});
