import { Pencil, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import type { DocumentSummary, Folder } from '../../frame/api/operations/library';
import type { EditorPageTexts } from '../editorPageTexts';

export const TREE_ROW_HEIGHT = 30;
/** The element id of the row at `index` of the row model, for `aria-activedescendant`. */
export const treeRowId = (index: number) => `vt-tree-row-${index}`;
const MAX_SHOWN_TAGS = 2;

function HoverButton({ label, danger = false, onClick, children }: { label: string; danger?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      tabIndex={-1}
      className={`inline-flex rounded p-0.5 ${danger ? 'text-red-600 hover:bg-red-50 dark:hover:bg-red-950' : 'text-neutral-500 hover:bg-neutral-200 dark:hover:bg-neutral-700'}`}
      onClick={(event) => {
        event.stopPropagation();
        onClick();
      }}
      onDoubleClick={(event) => event.stopPropagation()}
    >
      {children}
    </button>
  );
}

interface FolderRowContentProps {
  folder: Folder;
  expanded: boolean;
  texts: EditorPageTexts;
  nameSlot: ReactNode | null;
  /** The rename and delete buttons, drawn only while the row is hovered or focused. */
  actions: boolean;
  onRename: () => void;
  onDelete: () => void;
  onNameDoubleClick: () => void;
}

/** A folder row's chevron, then its name; the folder icon is the row's background. */
export function FolderRowContent({ folder, expanded, texts, nameSlot, actions, onRename, onDelete, onNameDoubleClick }: FolderRowContentProps) {
  const name = folder.name.trim() === '' ? texts.untitledFolder : folder.name;
  return (
    <>
      <span aria-hidden="true" className={`vt-tree-chevron transition-transform ${expanded ? 'rotate-90' : ''}`} />
      {nameSlot ?? (
        <span className="min-w-0 flex-1 truncate" onDoubleClick={onNameDoubleClick}>
          {name}
        </span>
      )}
      {!nameSlot && actions && (
        <RowActions renameLabel={texts.renameFolder} deleteLabel={texts.deleteFolder} onRename={onRename} onDelete={onDelete} />
      )}
    </>
  );
}

interface DocumentRowContentProps {
  doc: DocumentSummary;
  texts: EditorPageTexts;
  /** The rename and delete buttons, drawn only while the row is hovered or focused. */
  actions: boolean;
  untitled: string;
  date: string;
  nameSlot: ReactNode | null;
  onRename: () => void;
  onDelete: () => void;
  onTitleClick: (event: React.MouseEvent) => void;
  onTitleDoubleClick: () => void;
}

/** A document row's title, tags and date; its grip and file icons are the row's background. */
export function DocumentRowContent({ doc, texts, actions, untitled, date, nameSlot, onRename, onDelete, onTitleClick, onTitleDoubleClick }: DocumentRowContentProps) {
  const tags = doc.tags ?? [];
  return (
    <>
      {nameSlot ?? (
        <span className="min-w-0 flex-1 truncate" onClick={onTitleClick} onDoubleClick={onTitleDoubleClick}>
          {doc.title.trim() === '' ? untitled : doc.title}
        </span>
      )}
      {!nameSlot && tags.length > 0 && (
        <span className="shrink-0 text-[11px] text-neutral-500" title={tags.map((tag) => `#${tag}`).join(' ')}>
          {shownTags(tags)}
        </span>
      )}
      {!nameSlot && !actions && <span className="shrink-0 text-[11px] text-neutral-400">{date}</span>}
      {!nameSlot && actions && (
        <RowActions renameLabel={texts.renameDocument} deleteLabel={texts.deleteDocument} onRename={onRename} onDelete={onDelete} />
      )}
    </>
  );
}

/** Up to two tags as "#tag", then "+n" for the rest, in one text. */
function shownTags(tags: readonly string[]): string {
  const shown = tags.slice(0, MAX_SHOWN_TAGS).map((tag) => `#${tag}`);
  if (tags.length > MAX_SHOWN_TAGS) shown.push(`+${tags.length - MAX_SHOWN_TAGS}`);
  return shown.join(' ');
}

/** A row's rename and delete buttons. */
function RowActions({ renameLabel, deleteLabel, onRename, onDelete }: { renameLabel: string; deleteLabel: string; onRename: () => void; onDelete: () => void }) {
  return (
    <span className="ml-auto flex shrink-0 gap-0.5">
      <HoverButton label={renameLabel} onClick={onRename}>
        <Pencil aria-hidden="true" className="h-3.5 w-3.5" />
      </HoverButton>
      <HoverButton label={deleteLabel} danger onClick={onDelete}>
        <Trash2 aria-hidden="true" className="h-3.5 w-3.5" />
      </HoverButton>
    </span>
  );
}
