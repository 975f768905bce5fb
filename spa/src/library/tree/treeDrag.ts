import type { TreeItem } from '../offline/types';
import { checkFolderMove, checkTreeItemsMove, normalizeTreeSelection, type RevisionedTreeItem, type TreeDocument, type TreeFolder } from './documentTree';

// What a dragged tree row carries. Other readers get it as plain text; within
// the page the payload is also kept in memory, because a drag's data cannot be
// read until the drop.

export const TREE_DRAG_TYPE = 'application/x-vantrel-tree-item';
export const TREE_DRAG_TEXT_PREFIX = 'vantrel-tree:';

export interface TreeDragPayload {
  kind: 'doc' | 'folder';
  id: string;
  /** Several dragged documents: the dragged one first, then the other selected ones. */
  ids?: string[];
  /** The selected items when more than one is dragged. */
  selection?: TreeItem[];
}

const isKind = (value: unknown): value is 'doc' | 'folder' => value === 'doc' || value === 'folder';
const isId = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

/** What a drag of `item` carries: the whole selection when the item is part of a selection of several. */
export function buildTreeDragPayload(item: TreeItem, selection: readonly TreeItem[]): TreeDragPayload {
  const carried = selection.length > 1 && selection.some((entry) => entry.kind === item.kind && entry.id === item.id);
  if (!carried) return { kind: item.kind, id: item.id };
  const payload: TreeDragPayload = { kind: item.kind, id: item.id, selection: selection.map(({ kind, id }) => ({ kind, id })) };
  if (item.kind === 'doc') {
    const others = selection.filter((entry) => entry.kind === 'doc' && entry.id !== item.id).map((entry) => entry.id);
    if (others.length > 0) payload.ids = [item.id, ...others];
  }
  return payload;
}

/** A payload from untrusted JSON, or null. */
export function parseTreeDragPayload(value: unknown): TreeDragPayload | null {
  if (!value || typeof value !== 'object') return null;
  const record = value as Record<string, unknown>;
  if (!isKind(record.kind) || !isId(record.id)) return null;
  const payload: TreeDragPayload = { kind: record.kind, id: record.id };
  if (Array.isArray(record.ids)) {
    const ids = [...new Set(record.ids.filter(isId))];
    if (ids.length > 1) payload.ids = ids;
  }
  if (Array.isArray(record.selection)) {
    const seen = new Set<string>();
    const selection: TreeItem[] = [];
    for (const entry of record.selection as unknown[]) {
      const item = entry as Record<string, unknown> | null;
      if (!item || !isKind(item.kind) || !isId(item.id) || seen.has(`${item.kind}:${item.id}`)) continue;
      seen.add(`${item.kind}:${item.id}`);
      selection.push({ kind: item.kind, id: item.id });
    }
    if (selection.length > 1) payload.selection = selection;
  }
  return payload;
}

function parseText(text: string): TreeDragPayload | null {
  try {
    return parseTreeDragPayload(JSON.parse(text));
  } catch {
    return null;
  }
}

/** Reads a payload from a data transfer's tree type, else from its plain text. */
export function readTreeDragData(data: Pick<DataTransfer, 'getData'>): TreeDragPayload | null {
  const json = data.getData(TREE_DRAG_TYPE);
  if (json) return parseText(json);
  const text = data.getData('text/plain');
  return text.startsWith(TREE_DRAG_TEXT_PREFIX) ? parseText(text.slice(TREE_DRAG_TEXT_PREFIX.length)) : null;
}

export function writeTreeDragData(data: Pick<DataTransfer, 'setData' | 'effectAllowed'>, payload: TreeDragPayload): void {
  const json = JSON.stringify(payload);
  data.setData(TREE_DRAG_TYPE, json);
  data.setData('text/plain', TREE_DRAG_TEXT_PREFIX + json);
  data.effectAllowed = 'move';
}

let current: TreeDragPayload | null = null;

/** The payload of the drag this page started, while it runs. */
export const activeTreeDrag = () => current;
export function setActiveTreeDrag(payload: TreeDragPayload | null): void {
  current = payload;
}

/** Whether a drag carries a tree row (its types are readable while it runs, unlike its data). */
export const isTreeDrag = (data: Pick<DataTransfer, 'types'>) => Array.from(data.types).includes(TREE_DRAG_TYPE);
export const isFileDrag = (data: Pick<DataTransfer, 'types'>) => Array.from(data.types).includes('Files');

/** The files a drop imports: those named "*.md", in any case. */
export function markdownFiles(files: Iterable<File>): File[] {
  return Array.from(files).filter((file) => file.name.toLowerCase().endsWith('.md'));
}

export type TreeDropPlan =
  | { type: 'many'; items: RevisionedTreeItem[] }
  | { type: 'folder'; id: string }
  | { type: 'doc'; id: string };

/**
 * What dropping the payload on a folder (null = the root) does, or null when
 * the drop is refused: a selection or several documents move together when
 * none is refused but as a no-op and one changes; a folder by `checkFolderMove`.
 */
export function planTreeDrop(payload: TreeDragPayload, folders: readonly TreeFolder[], documents: readonly TreeDocument[], target: string | null): TreeDropPlan | null {
  if (payload.selection) {
    const items = normalizeTreeSelection(payload.selection, folders, documents);
    return checkTreeItemsMove(items, folders, documents, target) ? { type: 'many', items } : null;
  }
  if (payload.kind === 'folder') return checkFolderMove(folders, payload.id, target).ok ? { type: 'folder', id: payload.id } : null;
  const items = normalizeTreeSelection((payload.ids ?? [payload.id]).map((id) => ({ kind: 'doc' as const, id })), folders, documents);
  if (!checkTreeItemsMove(items, folders, documents, target)) return null;
  return items.length > 1 ? { type: 'many', items } : { type: 'doc', id: payload.id };
}

/** The documents a drag reorders: only documents, never a folder. */
export function draggedDocumentIds(payload: TreeDragPayload): string[] | null {
  if (payload.selection) return payload.selection.every((item) => item.kind === 'doc') ? payload.selection.map((item) => item.id) : null;
  if (payload.kind !== 'doc') return null;
  return payload.ids ?? [payload.id];
}
