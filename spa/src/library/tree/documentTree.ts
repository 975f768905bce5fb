import type { DocumentSummary, Folder, TreeItem } from '../offline/types';
import { MAX_FOLDER_DEPTH } from '../offline/folderTree';

// The folder and document tree as screens see it: nesting, visible rows and
// the rules a move must meet before it is sent.

export { MAX_FOLDER_DEPTH };

/** A tree item with the revision the client last saw (documents only). */
export interface RevisionedTreeItem extends TreeItem {
  revision?: number;
}

export type TreeFolder = Pick<Folder, 'folderId' | 'name' | 'parentFolderId'>;
export type TreeDocument = Pick<DocumentSummary, 'docId' | 'folderId' | 'revision'>;

/** Whether a folder at `depth` (top level 0, the root -1) may get a subfolder. */
export function canNestFolderAt(depth: number): boolean {
  return depth + 2 <= MAX_FOLDER_DEPTH;
}

export interface FolderNode<F extends TreeFolder = Folder, D extends TreeDocument = DocumentSummary> {
  folder: F;
  depth: number;
  folders: FolderNode<F, D>[];
  docs: D[];
}

export interface FolderTreeLevel<F extends TreeFolder = Folder, D extends TreeDocument = DocumentSummary> {
  folders: FolderNode<F, D>[];
  docs: D[];
}

const numericNames = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/**
 * The parent each folder is shown under: its own when the chain above it
 * reaches the root; null (the root) for a folder below a missing folder or in a cycle.
 */
export function effectiveParents(folders: readonly TreeFolder[]): Map<string, string | null> {
  const byId = new Map(folders.map((folder) => [folder.folderId, folder]));
  const sound = new Map<string, boolean>();
  const reachesRoot = (folderId: string): boolean => {
    const path: string[] = [];
    const onPath = new Set<string>();
    let current: string | null = folderId;
    let verdict = true;
    while (current !== null) {
      const known = sound.get(current);
      if (known !== undefined) {
        verdict = known;
        break;
      }
      const folder = byId.get(current);
      if (!folder || onPath.has(current)) {
        verdict = false;
        break;
      }
      onPath.add(current);
      path.push(current);
      current = folder.parentFolderId;
    }
    for (const id of path) sound.set(id, verdict);
    return verdict;
  };
  const parents = new Map<string, string | null>();
  for (const folder of folders) {
    const parent = folder.parentFolderId;
    parents.set(folder.folderId, parent !== null && parent !== folder.folderId && byId.has(parent) && reachesRoot(parent) ? parent : null);
  }
  return parents;
}

/**
 * Folders nested under their parents (a folder whose chain is broken or
 * circular at the root), each level's folders by name with numeric collation,
 * documents under their folder (the root when it is unknown) in list order.
 */
export function buildFolderTree<F extends TreeFolder, D extends TreeDocument>(folders: readonly F[], documents: readonly D[]): FolderTreeLevel<F, D> {
  const parents = effectiveParents(folders);
  const nodes = new Map<string, FolderNode<F, D>>();
  for (const folder of folders) if (!nodes.has(folder.folderId)) nodes.set(folder.folderId, { folder, depth: 0, folders: [], docs: [] });
  const root: FolderTreeLevel<F, D> = { folders: [], docs: [] };
  for (const node of nodes.values()) {
    const parent = parents.get(node.folder.folderId) ?? null;
    (parent === null ? root : nodes.get(parent)!).folders.push(node);
  }
  // An indexed loop: on a first render this runs cold over every document, where an iterator's calls cost more than the body.
  for (let index = 0; index < documents.length; index++) {
    const document = documents[index];
    const node = document.folderId === null ? undefined : nodes.get(document.folderId);
    (node ?? root).docs.push(document);
  }
  const arrange = (level: FolderTreeLevel<F, D>, depth: number) => {
    level.folders.sort((a, b) => numericNames.compare(a.folder.name, b.folder.name) || (a.folder.folderId < b.folder.folderId ? -1 : 1));
    for (const node of level.folders) {
      node.depth = depth;
      arrange(node, depth + 1);
    }
  };
  arrange(root, 0);
  return root;
}

export type TreeRow<F extends TreeFolder = Folder, D extends TreeDocument = DocumentSummary> =
  | { kind: 'folder'; key: string; id: string; depth: number; folder: F; expanded: boolean; hasChildren: boolean; guides: number }
  | { kind: 'doc'; key: string; id: string; depth: number; doc: D; guides: number };

export const folderKey = (folderId: string) => `folder:${folderId}`;
export const docKey = (docId: string) => `doc:${docId}`;
export const itemKey = (item: TreeItem) => (item.kind === 'folder' ? folderKey(item.id) : docKey(item.id));

/** The item a key names, or null for a key of neither form. */
export function itemOfKey(key: string): TreeItem | null {
  if (key.startsWith('folder:')) return { kind: 'folder', id: key.slice(7) };
  if (key.startsWith('doc:')) return { kind: 'doc', id: key.slice(4) };
  return null;
}

/** Rows drawn before, by the folder or document they show: `visibleTreeRows` hands back those that did not change. */
export type TreeRowCache<F extends TreeFolder = Folder, D extends TreeDocument = DocumentSummary> = WeakMap<F | D, TreeRow<F, D>>;

/**
 * The rows shown: for each level its folders, each followed by its rows when
 * expanded, then its documents. `guides` is the number of expanded folders
 * the row lies in (one vertical guide line each). With a `cache`, a row that
 * reads as it did in an earlier call (same item, depth and state) is that
 * same object, so a view that compares rows by identity redraws only those that changed.
 */
export function visibleTreeRows<F extends TreeFolder, D extends TreeDocument>(
  tree: FolderTreeLevel<F, D>,
  expanded: ReadonlySet<string>,
  cache?: TreeRowCache<F, D>,
): TreeRow<F, D>[] {
  const rows: TreeRow<F, D>[] = [];
  const walk = (level: FolderTreeLevel<F, D>, depth: number) => {
    for (const node of level.folders) {
      const id = node.folder.folderId;
      const open = expanded.has(id);
      const hasChildren = node.folders.length + node.docs.length > 0;
      let row = cache?.get(node.folder);
      if (row?.kind !== 'folder' || row.depth !== depth || row.expanded !== open || row.hasChildren !== hasChildren) {
        row = { kind: 'folder', key: folderKey(id), id, depth, folder: node.folder, expanded: open, hasChildren, guides: depth };
        cache?.set(node.folder, row);
      }
      rows.push(row);
      if (open) walk(node, depth + 1);
    }
    for (const doc of level.docs) {
      let row = cache?.get(doc);
      if (row?.kind !== 'doc' || row.depth !== depth) {
        row = { kind: 'doc', key: docKey(doc.docId), id: doc.docId, depth, doc, guides: depth };
        cache?.set(doc, row);
      }
      rows.push(row);
    }
  };
  walk(tree, 0);
  return rows;
}

/** Every folder of the tree in tree order with its depth (the move menu's targets). */
export function folderOrder<F extends TreeFolder, D extends TreeDocument>(tree: FolderTreeLevel<F, D>): Array<{ folder: F; depth: number }> {
  const order: Array<{ folder: F; depth: number }> = [];
  const walk = (level: FolderTreeLevel<F, D>) => {
    for (const node of level.folders) {
      order.push({ folder: node.folder, depth: node.depth });
      walk(node);
    }
  };
  walk(tree);
  return order;
}

/** Depth of a folder by its stored parents (top level 0); a broken or circular chain is infinitely deep. */
function storedDepth(byId: ReadonlyMap<string, TreeFolder>, folderId: string): number {
  const seen = new Set<string>();
  let depth = -1;
  for (let current: string | null = folderId; current !== null; depth++) {
    const folder = byId.get(current);
    if (!folder || seen.has(current)) return Number.POSITIVE_INFINITY;
    seen.add(current);
    current = folder.parentFolderId;
  }
  return depth;
}

/** Levels of the subtree a folder heads: 1 for a folder without subfolders. */
function subtreeLevels(folders: readonly TreeFolder[], folderId: string): number {
  const children = new Map<string, string[]>();
  for (const folder of folders) {
    if (folder.parentFolderId === null) continue;
    children.set(folder.parentFolderId, [...(children.get(folder.parentFolderId) ?? []), folder.folderId]);
  }
  let levels = 0;
  const seen = new Set<string>();
  let layer = [folderId];
  while (layer.length > 0) {
    levels += 1;
    layer.forEach((id) => seen.add(id));
    layer = layer.flatMap((id) => children.get(id) ?? []).filter((id) => !seen.has(id));
  }
  return levels;
}

export type MoveCheck = { ok: true } | { ok: false; reason: 'missing' | 'self' | 'cycle' | 'noop' | 'too_deep' };

export function checkFolderMove(folders: readonly TreeFolder[], folderId: string, target: string | null): MoveCheck {
  const byId = new Map(folders.map((folder) => [folder.folderId, folder]));
  const folder = byId.get(folderId);
  if (!folder || (target !== null && !byId.has(target))) return { ok: false, reason: 'missing' };
  if (target === folderId) return { ok: false, reason: 'self' };
  const seen = new Set<string>();
  for (let current = target; current !== null && !seen.has(current); current = byId.get(current)?.parentFolderId ?? null) {
    if (current === folderId) return { ok: false, reason: 'cycle' };
    seen.add(current);
  }
  if ((folder.parentFolderId ?? null) === target) return { ok: false, reason: 'noop' };
  const targetDepth = target === null ? -1 : storedDepth(byId, target);
  if (targetDepth + subtreeLevels(folders, folderId) + 1 > MAX_FOLDER_DEPTH) return { ok: false, reason: 'too_deep' };
  return { ok: true };
}

export function checkDocumentMove(documents: readonly TreeDocument[], docId: string, folderId: string | null): { ok: true } | { ok: false; reason: 'missing' | 'noop' } {
  const document = documents.find((entry) => entry.docId === docId);
  if (!document) return { ok: false, reason: 'missing' };
  if ((document.folderId ?? null) === folderId) return { ok: false, reason: 'noop' };
  return { ok: true };
}

/** The given folders and every folder below them (breadth first), and the documents inside any of them. */
export function collectFolderSubtree(folders: readonly TreeFolder[], documents: readonly TreeDocument[], rootIds: readonly string[]): { folderIds: string[]; docIds: string[] } {
  const children = new Map<string, string[]>();
  for (const folder of folders) {
    if (folder.parentFolderId === null) continue;
    children.set(folder.parentFolderId, [...(children.get(folder.parentFolderId) ?? []), folder.folderId]);
  }
  const folderIds: string[] = [];
  const seen = new Set<string>();
  const queue = [...rootIds];
  for (let i = 0; i < queue.length; i++) {
    const id = queue[i];
    if (seen.has(id)) continue;
    seen.add(id);
    folderIds.push(id);
    queue.push(...(children.get(id) ?? []));
  }
  const docIds = documents.filter((document) => document.folderId !== null && seen.has(document.folderId)).map((document) => document.docId);
  return { folderIds, docIds };
}

/**
 * The selection as it is sent: each item once, without those inside a
 * selected folder (walking parents, stopping at cycles), documents with
 * their current revision.
 */
export function normalizeTreeSelection(items: readonly TreeItem[], folders: readonly TreeFolder[], documents: readonly TreeDocument[]): RevisionedTreeItem[] {
  const byId = new Map(folders.map((folder) => [folder.folderId, folder]));
  const docs = new Map(documents.map((document) => [document.docId, document]));
  const selectedFolders = new Set(items.filter((item) => item.kind === 'folder').map((item) => item.id));
  const insideSelected = (start: string | null) => {
    const seen = new Set<string>();
    for (let current = start; current !== null && !seen.has(current); current = byId.get(current)?.parentFolderId ?? null) {
      if (selectedFolders.has(current)) return true;
      seen.add(current);
    }
    return false;
  };
  const kept: RevisionedTreeItem[] = [];
  const keys = new Set<string>();
  for (const item of items) {
    const key = itemKey(item);
    if (keys.has(key)) continue;
    keys.add(key);
    if (item.kind === 'folder') {
      if (!insideSelected(byId.get(item.id)?.parentFolderId ?? null)) kept.push({ kind: 'folder', id: item.id });
      continue;
    }
    const document = docs.get(item.id);
    if (insideSelected(document?.folderId ?? null)) continue;
    kept.push(document ? { kind: 'doc', id: item.id, revision: document.revision } : { kind: 'doc', id: item.id });
  }
  return kept;
}

/**
 * Whether these items may all move to the target: none refused for any
 * reason but "noop", and at least one that changes. Answers the items that
 * change, or null.
 */
export function checkTreeItemsMove(items: readonly RevisionedTreeItem[], folders: readonly TreeFolder[], documents: readonly TreeDocument[], target: string | null): RevisionedTreeItem[] | null {
  const moving: RevisionedTreeItem[] = [];
  for (const item of items) {
    const check = item.kind === 'folder' ? checkFolderMove(folders, item.id, target) : checkDocumentMove(documents, item.id, target);
    if (check.ok) moving.push(item);
    else if (check.reason !== 'noop') return null;
  }
  return moving.length > 0 ? moving : null;
}

/**
 * The order of a folder after dropping documents before or after a document
 * row: the folder's documents in list order without the dragged ones, with
 * the dragged ones (in list order) at that place. Null when the drop is
 * refused (the target is dragged, or not all share one folder) or changes nothing.
 */
export function computeReorder(documents: readonly TreeDocument[], draggedIds: readonly string[], targetId: string, place: 'before' | 'after'): { folderId: string | null; docIds: string[] } | null {
  const dragged = new Set(draggedIds);
  const target = documents.find((document) => document.docId === targetId);
  if (!target || dragged.has(targetId) || dragged.size === 0) return null;
  const folderId = target.folderId ?? null;
  const inFolder = documents.filter((document) => (document.folderId ?? null) === folderId);
  const movedDocs = inFolder.filter((document) => dragged.has(document.docId));
  if (movedDocs.length !== dragged.size) return null;
  const rest = inFolder.filter((document) => !dragged.has(document.docId)).map((document) => document.docId);
  const at = rest.indexOf(targetId) + (place === 'after' ? 1 : 0);
  const docIds = [...rest.slice(0, at), ...movedDocs.map((document) => document.docId), ...rest.slice(at)];
  if (docIds.every((docId, index) => docId === inFolder[index].docId)) return null;
  return { folderId, docIds };
}
