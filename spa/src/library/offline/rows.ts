import { decryptDesktopLocalValue, encryptDesktopLocalValue } from '../localMode/localMode';
import { isLocalModeAccount } from './account';
import { openOfflineDatabase } from './database';
import type { Document, Folder, OrganizerKind, ShareSettings } from './types';

export type DocumentSyncState = 'clean' | 'create' | 'update' | 'trash' | 'conflict';
export type FolderSyncState = 'clean' | 'create' | 'update' | 'delete' | 'conflict';

export interface DocumentRow {
  account_id: string;
  doc_id: string;
  title: string;
  theme: string;
  content: string;
  folder_id: string | null;
  local_revision: number;
  base_revision: number;
  created_at: string | null;
  updated_at: string | null;
  share_json: string | null;
  sync_state: DocumentSyncState;
  folder_dirty: number;
  change_seq: number;
  remote_snapshot: string | null;
  last_error: string | null;
  sort_order: number;
  order_dirty: number;
  cover_mode: string;
  cover_ratio: string;
  cover_image_source: string;
  cover_prompt: string;
}

export interface FolderRow {
  account_id: string;
  folder_id: string;
  name: string;
  parent_folder_id: string | null;
  sync_state: FolderSyncState;
  change_seq: number;
  remote_snapshot: string | null;
  last_error: string | null;
  organizer_kind: OrganizerKind | null;
}

export interface ImageRow {
  account_id: string;
  image_id: string;
  content_type: string;
  base64_data: string;
  byte_size: number;
  object_key: string | null;
  remote_url: string | null;
  created_at: string;
  last_error: string | null;
  is_local_origin: number;
}

/** The local library's text never reaches the database in clear; other accounts store it as is. */
export function sealForAccount(accountId: string, text: string, key?: CryptoKey | null): Promise<string> {
  return isLocalModeAccount(accountId) ? encryptDesktopLocalValue(text, key) : Promise.resolve(text);
}

function openOptional(value: string, key?: CryptoKey | null): Promise<string> {
  return value === '' ? Promise.resolve('') : decryptDesktopLocalValue(value, key);
}

export async function openDocumentRow<Row extends Partial<DocumentRow>>(
  accountId: string,
  row: Row,
  key?: CryptoKey | null,
): Promise<Row> {
  if (!isLocalModeAccount(accountId)) return row;
  const opened: Row = { ...row };
  // Opened side by side: each answer waits for a turn of the page's thread, which a start-up keeps busy.
  const open = async <Field extends 'title' | 'theme' | 'content' | 'cover_image_source' | 'cover_prompt'>(
    field: Field,
    opener: (value: string, key?: CryptoKey | null) => Promise<string>,
  ) => {
    const value = row[field];
    if (value !== undefined) (opened as Partial<DocumentRow>)[field] = await opener(value as string, key);
  };
  await Promise.all([
    open('title', decryptDesktopLocalValue),
    open('theme', decryptDesktopLocalValue),
    open('content', decryptDesktopLocalValue),
    open('cover_image_source', openOptional),
    open('cover_prompt', openOptional),
  ]);
  // The local library never syncs or shares; whatever is stored here is not its own.
  if ('share_json' in row) opened.share_json = null;
  if ('remote_snapshot' in row) opened.remote_snapshot = null;
  return opened;
}

export async function openFolderRow<Row extends Partial<FolderRow>>(
  accountId: string,
  row: Row,
  key?: CryptoKey | null,
): Promise<Row> {
  if (!isLocalModeAccount(accountId) || row.name === undefined) return row;
  return { ...row, name: await decryptDesktopLocalValue(row.name, key) };
}

export async function openImageRow<Row extends Partial<ImageRow>>(
  accountId: string,
  row: Row,
  key?: CryptoKey | null,
): Promise<Row> {
  if (!isLocalModeAccount(accountId) || row.base64_data === undefined) return row;
  return { ...row, base64_data: await decryptDesktopLocalValue(row.base64_data, key) };
}

export async function readDocumentRow(accountId: string, docId: string, key?: CryptoKey | null): Promise<DocumentRow | null> {
  const db = await openOfflineDatabase();
  const rows = await db.select<DocumentRow>('SELECT * FROM offline_documents WHERE account_id = $1 AND doc_id = $2', [
    accountId,
    docId,
  ]);
  return rows[0] ? openDocumentRow(accountId, rows[0], key) : null;
}

const COLUMNS_BUT_CONTENT =
  'account_id, doc_id, title, theme, folder_id, local_revision, base_revision, created_at, updated_at, share_json, sync_state, ' +
  'folder_dirty, change_seq, remote_snapshot, last_error, sort_order, order_dirty, cover_mode, cover_ratio, cover_image_source, cover_prompt';

/**
 * The row right after a write of a known body, without reading the body back:
 * for a large document that read is most of the cost of an autosave. Call it
 * inside the write queue, so the row cannot have moved on past that write.
 */
export async function readWrittenDocumentRow(
  accountId: string,
  docId: string,
  content: string,
  key?: CryptoKey | null,
): Promise<DocumentRow | null> {
  const db = await openOfflineDatabase();
  const rows = await db.select<Omit<DocumentRow, 'content'>>(
    `SELECT ${COLUMNS_BUT_CONTENT} FROM offline_documents WHERE account_id = $1 AND doc_id = $2`,
    [accountId, docId],
  );
  return rows[0] ? { ...(await openDocumentRow(accountId, rows[0], key)), content } : null;
}

export function parseShare(shareJson: string | null): ShareSettings | null {
  if (!shareJson) return null;
  try {
    const parsed: unknown = JSON.parse(shareJson);
    return parsed && typeof parsed === 'object' ? (parsed as ShareSettings) : null;
  } catch {
    return null;
  }
}

export function documentFromRow(row: DocumentRow): Document {
  const document: Document = {
    docId: row.doc_id,
    title: row.title,
    theme: row.theme,
    content: row.content,
    coverMode: row.cover_mode,
    coverRatio: row.cover_ratio,
    coverImageSource: row.cover_image_source,
    coverPrompt: row.cover_prompt,
    folderId: row.folder_id,
    revision: row.local_revision,
    createdAt: row.created_at,
    updatedAt: row.updated_at,
    share: parseShare(row.share_json),
  };
  if (row.base_revision > 0) document.remoteRevision = row.base_revision;
  return document;
}

export function folderFromRow(row: FolderRow): Folder {
  return {
    folderId: row.folder_id,
    name: row.name,
    parentFolderId: row.parent_folder_id,
    organizerKind: row.organizer_kind ?? null,
  };
}
