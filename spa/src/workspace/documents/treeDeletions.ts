import type { TreeItem, UnsyncedCounts } from '../../frame/api/operations/library';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { collectFolderSubtree, type RevisionedTreeItem, type TreeDocument, type TreeFolder } from '../../library/tree/documentTree';
import type { EditorPageTexts } from '../editorPageTexts';

// The documents panel's three deletions as the editor page runs them: confirm,
// save what is pending, make sure nothing unsynced goes without the user's
// yes, delete, then let the page close what went.

export interface DeletionContext {
  texts: EditorPageTexts;
  folders: readonly TreeFolder[];
  documents: readonly TreeDocument[];
  confirm: (message: string) => Promise<boolean>;
  alert: (message: string) => void;
  /** The translated failure, or the generic request failure. */
  failureText: (failure: unknown) => string;
  /** Saves these documents now; true when all are clean afterwards. */
  flush: (docIds: readonly string[]) => Promise<boolean>;
  checkUnsyncedTrashLoss: (items: TreeItem[]) => Promise<UnsyncedCounts>;
  /** After a deletion: drop and close the deleted documents, leave the open one if it went. */
  onDeleted: (docIds: string[]) => void;
}

/**
 * Asks before losing unsynced writing: null when the user (or a failed check)
 * cancels; otherwise whether the deletion may discard unsynced content,
 * which is true only after the user said yes.
 */
export async function confirmUnsyncedLoss(items: TreeItem[], context: DeletionContext): Promise<{ discardUnsynced: boolean } | null> {
  let counts: UnsyncedCounts;
  try {
    counts = await context.checkUnsyncedTrashLoss(items);
  } catch (failure) {
    context.alert(context.failureText(failure));
    return null;
  }
  if (counts.modified === 0 && counts.created === 0) return { discardUnsynced: false };
  const { texts } = context;
  const details = [
    counts.modified > 0 ? `· ${formatMessage(texts.deleteUnsyncedModified, { count: counts.modified })}` : null,
    counts.created > 0 ? `· ${formatMessage(texts.deleteUnsyncedCreated, { count: counts.created })}` : null,
  ].filter((line): line is string => line !== null);
  const yes = await context.confirm(formatMessage(texts.deleteUnsyncedConfirm, { details: details.join('\n') }));
  return yes ? { discardUnsynced: true } : null;
}

/** Saves, checks and deletes after the user confirmed; true when the deletion went through. */
async function saveCheckAndDelete(
  context: DeletionContext,
  docIds: string[],
  items: TreeItem[],
  remove: (flags: { discardUnsynced: boolean }) => Promise<unknown>,
): Promise<boolean> {
  if (!(await context.flush(docIds))) {
    context.alert(context.texts.deleteSaveFailed);
    return false;
  }
  const flags = await confirmUnsyncedLoss(items, context);
  if (!flags) return false;
  try {
    await remove(flags);
  } catch (failure) {
    context.alert(context.failureText(failure));
    return false;
  }
  context.onDeleted(docIds);
  return true;
}

export async function deleteDocument(
  context: DeletionContext,
  docId: string,
  title: string,
  trash: (input: { docId: string; discardUnsynced: boolean }) => Promise<unknown>,
): Promise<boolean> {
  if (!(await context.confirm(formatMessage(context.texts.deleteConfirm, { title: title.trim() || context.texts.untitled })))) return false;
  return saveCheckAndDelete(context, [docId], [{ kind: 'doc', id: docId }], ({ discardUnsynced }) => trash({ docId, discardUnsynced }));
}

export async function deleteFolder(
  context: DeletionContext,
  folderId: string,
  name: string,
  remove: (input: { folderId: string; discardUnsynced: boolean }) => Promise<unknown>,
): Promise<boolean> {
  const { texts } = context;
  const { docIds } = collectFolderSubtree(context.folders, context.documents, [folderId]);
  const shownName = name.trim() || texts.untitledFolder;
  const question =
    docIds.length > 0 ? formatMessage(texts.deleteFolderConfirm, { name: shownName, documents: docIds.length }) : formatMessage(texts.deleteEmptyFolderConfirm, { name: shownName });
  if (!(await context.confirm(question))) return false;
  return saveCheckAndDelete(context, docIds, [{ kind: 'folder', id: folderId }], ({ discardUnsynced }) => remove({ folderId, discardUnsynced }));
}

export async function deleteTreeSelection(
  context: DeletionContext,
  items: RevisionedTreeItem[],
  remove: (input: { items: RevisionedTreeItem[]; discardUnsynced: boolean }) => Promise<unknown>,
): Promise<boolean> {
  const { texts } = context;
  const folderIds = items.filter((item) => item.kind === 'folder').map((item) => item.id);
  const inside = collectFolderSubtree(context.folders, context.documents, folderIds).docIds;
  const docIds = [...new Set([...items.filter((item) => item.kind === 'doc').map((item) => item.id), ...inside])];
  const values = { count: items.length, documents: docIds.length };
  const question =
    folderIds.length === 0
      ? formatMessage(texts.deleteSelectedDocumentsConfirm, values)
      : formatMessage(docIds.length > 0 ? texts.deleteSelectedConfirm : texts.deleteSelectedEmptyConfirm, values);
  if (!(await context.confirm(question))) return false;
  return saveCheckAndDelete(context, docIds, items, ({ discardUnsynced }) => remove({ items, discardUnsynced }));
}
