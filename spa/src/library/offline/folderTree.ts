// Pure questions about the folder tree, asked before any write so that a
// refused move or deletion leaves every row as it was.

export const MAX_FOLDER_DEPTH = 8;

export interface FolderLink {
  folder_id: string;
  parent_folder_id: string | null;
}

export interface FolderTree {
  has(folderId: string): boolean;
  parentOf(folderId: string): string | null | undefined;
  childrenOf(folderId: string): string[];
}

export function buildFolderTree(folders: readonly FolderLink[]): FolderTree {
  const parents = new Map<string, string | null>();
  const children = new Map<string, string[]>();
  for (const folder of folders) {
    parents.set(folder.folder_id, folder.parent_folder_id);
    if (folder.parent_folder_id !== null) {
      const siblings = children.get(folder.parent_folder_id) ?? [];
      siblings.push(folder.folder_id);
      children.set(folder.parent_folder_id, siblings);
    }
  }
  return {
    has: (id) => parents.has(id),
    parentOf: (id) => parents.get(id),
    childrenOf: (id) => children.get(id) ?? [],
  };
}

/** Levels from the folder up to the root (a root folder is level 1); a broken or cyclic chain is infinitely deep. */
export function folderLevel(tree: FolderTree, folderId: string): number {
  const seen = new Set<string>();
  let current: string | null | undefined = folderId;
  let level = 0;
  while (current !== null) {
    if (current === undefined || seen.has(current) || !tree.has(current)) return Number.POSITIVE_INFINITY;
    seen.add(current);
    level += 1;
    current = tree.parentOf(current);
  }
  return level;
}

/** Number of levels of folders below this one (0 for a leaf). */
export function levelsBelow(tree: FolderTree, folderId: string): number {
  let deepest = 0;
  const visit = (id: string, depth: number, path: Set<string>) => {
    for (const child of tree.childrenOf(id)) {
      if (path.has(child)) continue;
      deepest = Math.max(deepest, depth + 1);
      path.add(child);
      visit(child, depth + 1, path);
      path.delete(child);
    }
  };
  visit(folderId, 0, new Set([folderId]));
  return deepest;
}

/** True when `candidate` is `folderId` or lies below it. */
export function isWithinSubtree(tree: FolderTree, folderId: string, candidate: string): boolean {
  const seen = new Set<string>();
  let current: string | null | undefined = candidate;
  while (current !== null && current !== undefined && !seen.has(current)) {
    if (current === folderId) return true;
    seen.add(current);
    current = tree.parentOf(current);
  }
  return false;
}

export function collectFolderSubtree(tree: FolderTree, roots: Iterable<string>): Set<string> {
  const collected = new Set<string>();
  const pending = [...roots];
  while (pending.length > 0) {
    const id = pending.pop()!;
    if (collected.has(id)) continue;
    collected.add(id);
    pending.push(...tree.childrenOf(id));
  }
  return collected;
}

/**
 * Where a document of a deleted folder goes: the nearest ancestor that is not
 * being deleted, or the root. The walk is bounded so that a damaged chain
 * cannot loop.
 */
export function survivingFolder(tree: FolderTree, folderId: string, deleted: ReadonlySet<string>): string | null {
  let current: string | null = folderId;
  for (let step = 0; step <= MAX_FOLDER_DEPTH && current !== null && deleted.has(current); step += 1) {
    current = tree.parentOf(current) ?? null;
  }
  return current !== null && deleted.has(current) ? null : current;
}
