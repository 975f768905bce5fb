// The shell's three local-import commands, answered on the test's SQLite the
// way the shell answers them (its own GoogleTest covers the real ones): each
// call is one transaction, finalize checks the staged counts, and a purge
// without a staging id spares imports that started within the last day.
import type { SqliteTestDatabase } from './sqliteDatabase';
import type { LocalImportBatch } from '../../src/library/localMode/localImport';

const PREFIX = 'local-import:';
const STALE_AFTER_MS = 24 * 60 * 60 * 1000;
const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];
const TABLES = ['offline_documents', 'offline_images', 'offline_folders'] as const;

type Batch = LocalImportBatch;

interface FinalizeRequest {
  stagingAccount: string;
  targetAccount: string;
  documents: number;
  folders: number;
  images: number;
}

const isStagingId = (id: string) => id.startsWith(PREFIX) && id.length >= 14 && id.length <= 128;

function isStale(id: string, now: number): boolean {
  const started = /^local-import:(\d+)-/.exec(id);
  return !started || now - Number(started[1]) > STALE_AFTER_MS;
}

export interface LocalImportShell {
  answer(cmd: string, args: unknown): unknown;
  /** Every batch the page sent, in order. */
  batches: Batch[];
  /** Runs before each command is answered (a second window, a sign-out…). */
  beforeCommand?: (cmd: string, args: unknown) => void;
}

export function localImportShell(db: SqliteTestDatabase, now: () => number = Date.now): LocalImportShell {
  const raw = db.raw;
  const count = (table: string, account: string) =>
    (raw.prepare(`SELECT COUNT(*) AS n FROM ${table} WHERE account_id = ?`).get(account) as { n: number }).n;
  const deleteAccount = (account: string) => {
    for (const table of TABLES) raw.prepare(`DELETE FROM ${table} WHERE account_id = ?`).run(account);
  };

  const importBatch = raw.transaction((batch: Batch) => {
    if (!isStagingId(batch.stagingAccount)) throw new Error('local_import_staging_account_invalid');
    if (batch.images.some((image) => !IMAGE_TYPES.includes(image.contentType))) throw new Error('image_type_unsupported');
    const staging = batch.stagingAccount;
    for (const f of batch.folders) {
      raw
        .prepare(
          `INSERT INTO offline_folders (account_id, folder_id, name, parent_folder_id, organizer_kind, sync_state, change_seq)
           VALUES (?, ?, ?, ?, ?, 'create', 1)`,
        )
        .run(staging, f.folderId, f.name, f.parentFolderId, f.organizerKind);
    }
    for (const i of batch.images) {
      raw
        .prepare(
          `INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, created_at, is_local_origin)
           VALUES (?, ?, ?, ?, ?, ?, 1)`,
        )
        .run(staging, i.imageId, i.contentType, i.base64Data, i.byteSize, i.createdAt);
    }
    for (const d of batch.documents) {
      raw
        .prepare(
          `INSERT INTO offline_documents (account_id, doc_id, title, theme, content, folder_id, cover_mode, cover_ratio,
             cover_image_source, cover_prompt, sort_order, local_revision, base_revision, created_at, updated_at,
             sync_state, folder_dirty, order_dirty, change_seq)
           VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?, ?, 'create', 0, 1, 1)`,
        )
        .run(staging, d.docId, d.title, d.theme, d.content, d.folderId, d.coverMode, d.coverRatio, d.coverImageSource,
          d.coverPrompt, d.sortOrder, d.createdAt, d.createdAt);
    }
  });

  const finalize = raw.transaction((request: FinalizeRequest) => {
    const target = request.targetAccount;
    if (!isStagingId(request.stagingAccount) || target === '' || target === 'local:v1' || target.startsWith(PREFIX)) {
      throw new Error('local_import_account_invalid');
    }
    const expected = { offline_documents: request.documents, offline_images: request.images, offline_folders: request.folders };
    for (const table of TABLES) {
      if (count(table, request.stagingAccount) !== expected[table]) throw new Error('local_import_incomplete');
    }
    for (const table of ['offline_folders', 'offline_images', 'offline_documents']) {
      raw.prepare(`UPDATE ${table} SET account_id = ? WHERE account_id = ?`).run(target, request.stagingAccount);
    }
  });

  const abort = raw.transaction((staging: string | null) => {
    if (staging !== null) {
      if (!isStagingId(staging)) throw new Error('local_import_staging_account_invalid');
      deleteAccount(staging);
      return;
    }
    const accounts = raw
      .prepare(TABLES.map((table) => `SELECT account_id FROM ${table} WHERE account_id LIKE 'local-import:%'`).join(' UNION '))
      .all() as Array<{ account_id: string }>;
    for (const { account_id } of accounts) {
      if (account_id.startsWith(PREFIX) && isStale(account_id, now())) deleteAccount(account_id);
    }
  });

  const shell: LocalImportShell = {
    batches: [],
    answer(cmd, args) {
      shell.beforeCommand?.(cmd, args);
      const { batch, request } = args as { batch?: Batch; request?: { stagingAccount?: string | null } };
      if (cmd === 'desktop_import_local_mode') {
        shell.batches.push(batch as Batch);
        importBatch(batch as Batch);
      } else if (cmd === 'desktop_finalize_local_mode_import') finalize(request as FinalizeRequest);
      else if (cmd === 'desktop_abort_local_mode_import') abort(request?.stagingAccount ?? null);
      else throw new Error(`Command ${cmd} not found`);
      return null;
    },
  };
  return shell;
}
