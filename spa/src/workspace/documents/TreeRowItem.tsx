import { memo, useState, type DragEvent, type MouseEvent } from 'react';
import type { DocumentSummary, Folder } from '../../frame/api/operations/library';
import { MAX_FOLDER_DEPTH, type TreeRow } from '../../library/tree/documentTree';
import type { EditorPageTexts } from '../editorPageTexts';
import { RenameField } from './RenameField';
import { DocumentRowContent, FolderRowContent } from './treeRowViews';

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
  /**
   * The element id `aria-activedescendant` names, given to the focused row only: the others' places in the row model
   * are not props, so rows that an expansion or a deletion above them moves along are not redrawn.
   */
  elementId?: string;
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

/** One row of the tree; re-rendered only when its own state changes. */
export const TreeRowItem = memo(function TreeRowItem({ row, elementId, selected, highlighted, active, focused, mark, editing, date, texts, api }: TreeRowItemProps) {
  const [hovered, setHovered] = useState(false);
  const actions = hovered || focused;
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
  // Everything a row looks like comes from a few classes of the tree's own stylesheet (documentsTree.css), with no
  // inline style: rows of the same kind, depth and state resolve to the same style, which both engines reuse. The
  // stylesheet indents as deep as folders may nest (and their documents one more); anything deeper stays at that depth.
  const state = `${highlighted ? ' vt-tree-highlighted' : active ? ' vt-tree-active' : ''}${editing ? ' vt-tree-editing' : ''}`;
  return (
    <div
      id={elementId}
      role="treeitem"
      data-tree-row={row.key}
      aria-level={row.depth + 1}
      aria-selected={selected}
      aria-expanded={row.kind === 'folder' ? row.expanded : undefined}
      aria-current={active ? 'page' : undefined}
      draggable={!editing}
      className={`vt-tree-row vt-tree-${row.kind} vt-tree-d${Math.min(row.depth, MAX_FOLDER_DEPTH)}${row.guides > 0 ? ` vt-tree-guides vt-tree-g${Math.min(row.guides, MAX_FOLDER_DEPTH)}` : ''}${row.kind === 'folder' && row.expanded ? ' vt-tree-open' : ''}${state}${
        mark === 'into' ? ' vt-tree-into' : ''
      }${focused ? ' vt-tree-focused' : ''}`}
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
