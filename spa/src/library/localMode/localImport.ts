// Copying the encrypted local library into the signed-in account. The page
// opens the local rows with the password's key and hands them, in small
// batches, to the shell, which writes them under a staging account and gives
// them to the account in one step; any failure removes what was staged.
import { invoke } from '../../frame/desktop/bridge';
import { DESKTOP_LOCAL_ACCOUNT_ID, isLocalModeAccount, resolveOfflineAccount } from '../offline/account';
import { openOfflineDatabase } from '../offline/database';
import { codedError } from '../offline/errors';
import { offlineWriteQueue } from '../offline/queue';
import { openDocumentRow, openFolderRow, openImageRow, type DocumentRow, type FolderRow, type ImageRow } from '../offline/rows';
import type { SqlDatabase } from '../offline/sql';
import { nowIso } from '../offline/storeScope';
import { scheduleDesktopSync } from '../sync/engine';
import { extractImageReferences } from '../transfer/documentTransferCore';
import { localImageSource, parseLocalImageSource, replaceLocalImageSources } from '../images/imageReference';
import { isDesktopLocalModeSelected, verifyDesktopLocalModePassword } from './localMode';

export interface LocalLibraryCounts {
  documents: number;
  folders: number;
  images: number;
}

const FOLDER_PAGE = 100;
const DOCUMENT_PAGE = 10;
const LOCAL = DESKTOP_LOCAL_ACCOUNT_ID;

interface LocalImportFolder {
  folderId: string;
  name: string;
  parentFolderId: string | null;
  organizerKind: string | null;
}

interface LocalImportImage {
  imageId: string;
  contentType: string;
  base64Data: string;
  byteSize: number;
  createdAt: string;
}

interface LocalImportDocument {
  docId: string;
  title: string;
  theme: string;
  content: string;
  coverMode: string;
  coverRatio: string;
  coverImageSource: string;
  coverPrompt: string;
  folderId: string | null;
  sortOrder: number;
  createdAt: string;
}

/** One call's worth of rows for the shell's import command. */
export interface LocalImportBatch {
  stagingAccount: string;
  folders: LocalImportFolder[];
  images: LocalImportImage[];
  documents: LocalImportDocument[];
}

function sendBatch(batch: Partial<LocalImportBatch> & { stagingAccount: string }): Promise<void> {
  return invoke('desktop_import_local_mode', { batch: { folders: [], images: [], documents: [], ...batch } });
}

/** Without a staging account: every staging account left by an import that is no longer running. */
function abortStaging(stagingAccount: string | null): Promise<void> {
  return invoke('desktop_abort_local_mode_import', { request: { stagingAccount } });
}

/** Carries its start so that a purge in another window can tell a running import from a stale one. */
function newStagingAccount(): string {
  return `local-import:${Date.now()}-${crypto.randomUUID()}`;
}

type FolderPageRow = Pick<FolderRow, 'folder_id' | 'name' | 'parent_folder_id' | 'organizer_kind'>;
type DocumentPageRow = Pick<
  DocumentRow,
  'doc_id' | 'title' | 'theme' | 'content' | 'cover_mode' | 'cover_ratio' | 'cover_image_source' | 'cover_prompt' | 'folder_id' | 'sort_order'
>;

/** Keyset pages of the live local folders, in folder id order. */
async function* folderPages(db: SqlDatabase): AsyncGenerator<FolderPageRow[]> {
  let after = '';
  for (;;) {
    const page = await db.select<FolderPageRow>(
      `SELECT folder_id, name, parent_folder_id, organizer_kind FROM offline_folders
       WHERE account_id = $1 AND sync_state <> 'delete' AND folder_id > $2 ORDER BY folder_id LIMIT $3`,
      [LOCAL, after, FOLDER_PAGE],
    );
    if (page.length === 0) return;
    yield page;
    after = page[page.length - 1].folder_id;
  }
}

/** Keyset pages of the local documents outside the trash, in document id order, opened with the key. */
async function* documentPages(db: SqlDatabase, key: CryptoKey): AsyncGenerator<DocumentPageRow[]> {
  let after = '';
  for (;;) {
    const page = await db.select<DocumentPageRow>(
      `SELECT doc_id, title, theme, content, cover_mode, cover_ratio, cover_image_source, cover_prompt, folder_id, sort_order
       FROM offline_documents WHERE account_id = $1 AND sync_state <> 'trash' AND doc_id > $2 ORDER BY doc_id LIMIT $3`,
      [LOCAL, after, DOCUMENT_PAGE],
    );
    if (page.length === 0) return;
    yield await Promise.all(page.map((row) => openDocumentRow(LOCAL, row, key)));
    after = page[page.length - 1].doc_id;
  }
}

function referencedLocalImages(document: DocumentPageRow): string[] {
  return [...extractImageReferences(document.content), document.cover_image_source]
    .map(parseLocalImageSource)
    .filter((id): id is string => id !== null);
}

async function readLocalImage(db: SqlDatabase, imageId: string, key: CryptoKey): Promise<ImageRow> {
  const rows = await db.select<ImageRow>('SELECT * FROM offline_images WHERE account_id = $1 AND image_id = $2', [LOCAL, imageId]);
  if (!rows[0]) throw codedError('local_image_missing');
  return openImageRow(LOCAL, rows[0], key);
}

async function copyLocalLibrary(db: SqlDatabase, key: CryptoKey, staging: string, target: string): Promise<LocalLibraryCounts> {
  const now = nowIso();
  const newFolderIds = new Map<string, string>();
  for await (const page of folderPages(db)) for (const folder of page) newFolderIds.set(folder.folder_id, crypto.randomUUID());

  let documents = 0;
  const imageIds = new Set<string>();
  for await (const page of documentPages(db, key)) {
    documents += page.length;
    for (const document of page) for (const id of referencedLocalImages(document)) imageIds.add(id);
  }

  let folders = 0;
  for await (const page of folderPages(db)) {
    // Only folders seen by the first pass have new ids for their documents to point at.
    const mapped = page.filter((folder) => newFolderIds.has(folder.folder_id));
    const opened = await Promise.all(mapped.map((row) => openFolderRow(LOCAL, row, key)));
    await sendBatch({
      stagingAccount: staging,
      folders: opened.map((folder) => ({
        folderId: newFolderIds.get(folder.folder_id) as string,
        name: folder.name,
        parentFolderId: (folder.parent_folder_id && newFolderIds.get(folder.parent_folder_id)) || null,
        organizerKind: folder.organizer_kind,
      })),
    });
    folders += mapped.length;
  }

  const newImageUrls: Array<[string, string]> = [];
  for (const imageId of imageIds) {
    const image = await readLocalImage(db, imageId, key);
    const newId = crypto.randomUUID();
    newImageUrls.push([localImageSource(imageId), localImageSource(newId)]);
    await sendBatch({
      stagingAccount: staging,
      images: [
        { imageId: newId, contentType: image.content_type, base64Data: image.base64_data, byteSize: Number(image.byte_size), createdAt: now },
      ],
    });
  }

  let sentDocuments = 0;
  for await (const page of documentPages(db, key)) {
    await sendBatch({
      stagingAccount: staging,
      documents: page.map((document) => ({
        docId: crypto.randomUUID(),
        title: document.title,
        theme: document.theme,
        content: replaceLocalImageSources(document.content, newImageUrls),
        coverMode: document.cover_mode,
        coverRatio: document.cover_ratio,
        coverImageSource: replaceLocalImageSources(document.cover_image_source, newImageUrls),
        coverPrompt: document.cover_prompt,
        folderId: (document.folder_id && newFolderIds.get(document.folder_id)) || null,
        sortOrder: Number(document.sort_order),
        createdAt: now,
      })),
    });
    sentDocuments += page.length;
  }

  // The account may have changed while the batches went out (a sign-out in
  // another window); the rows must not reach whoever is signed in now.
  try {
    await resolveOfflineAccount(target);
  } catch {
    throw codedError('import_account_changed');
  }
  await invoke('desktop_finalize_local_mode_import', {
    request: { stagingAccount: staging, targetAccount: target, documents: sentDocuments, folders, images: imageIds.size },
  });
  return { documents, folders, images: imageIds.size };
}

/** What the local library would bring: documents outside the trash, live folders, its own images. */
export async function desktopLocalImportSummary(): Promise<LocalLibraryCounts> {
  if (isDesktopLocalModeSelected()) return { documents: 0, folders: 0, images: 0 };
  return offlineWriteQueue(async () => {
    await abortStaging(null);
    const db = await openOfflineDatabase();
    const [row] = await db.select<LocalLibraryCounts>(
      `SELECT
         (SELECT COUNT(*) FROM offline_documents WHERE account_id = $1 AND sync_state <> 'trash') AS documents,
         (SELECT COUNT(*) FROM offline_folders WHERE account_id = $1 AND sync_state <> 'delete') AS folders,
         (SELECT COUNT(*) FROM offline_images WHERE account_id = $1 AND is_local_origin = 1) AS images`,
      [LOCAL],
    );
    return { documents: Number(row.documents), folders: Number(row.folders), images: Number(row.images) };
  });
}

/** Copies the local library into the signed-in account as an independent snapshot. */
export async function desktopImportLocalMode(password: string): Promise<LocalLibraryCounts> {
  const key = await verifyDesktopLocalModePassword(password);
  const counts = await offlineWriteQueue(async () => {
    const target = await resolveOfflineAccount();
    if (isLocalModeAccount(target)) throw codedError('account_mode_required');
    await abortStaging(null);
    const db = await openOfflineDatabase();
    const staging = newStagingAccount();
    try {
      return await copyLocalLibrary(db, key, staging, target);
    } catch (failure) {
      await abortStaging(staging).catch(() => undefined);
      throw failure;
    }
  });
  if (counts.documents > 0 || counts.folders > 0) scheduleDesktopSync(0);
  return counts;
}
