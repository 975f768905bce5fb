import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { desktopStoreLocalImage } from '../../src/library/images/localImageStore';
import { desktopImportLocalMode, desktopLocalImportSummary } from '../../src/library/localMode/localImport';
import {
  configureDesktopLocalMode,
  encryptDesktopLocalValue,
  leaveDesktopLocalMode,
  unlockDesktopLocalMode,
} from '../../src/library/localMode/localMode';
import { setSessionAccountReader } from '../../src/library/offline/account';
import { desktopCreateDocument, desktopCreateFolder, desktopTrashDocument } from '../../src/library/offline/store';
import { scheduledDesktopSyncDelay } from '../../src/library/sync/engine';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { ACCOUNT, rows, useStore } from './harness';
import { localImportShell, type LocalImportShell } from './localImportShell';
import type { SqliteTestDatabase } from './sqliteDatabase';

const PASSWORD = 'local library password';
const PNG = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);

let db: SqliteTestDatabase;
let shell: LocalImportShell;
let desktop: ReturnType<typeof installFakeDesktop>;

/** Raw rows of an account, for "unchanged" comparisons. */
function snapshot(account: string) {
  return ['offline_documents', 'offline_folders', 'offline_images'].map((table) =>
    rows(db, `SELECT * FROM ${table} WHERE account_id = ? ORDER BY 2`, account),
  );
}

function counts(account: string) {
  return ['offline_documents', 'offline_folders', 'offline_images'].map(
    (table) => rows<{ n: number }>(db, `SELECT COUNT(*) AS n FROM ${table} WHERE account_id = ?`, account)[0].n,
  );
}

const stagingCounts = () =>
  ['offline_documents', 'offline_folders', 'offline_images'].map(
    (table) => rows<{ n: number }>(db, `SELECT COUNT(*) AS n FROM ${table} WHERE account_id LIKE 'local-import:%'`)[0].n,
  );

/**
 * A local library: folder "Travel" holding "Japan"; 25 live documents, two of
 * them sharing one image and one with a cover image; a trashed document whose
 * image nothing else uses.
 */
async function writeLocalLibrary() {
  await configureDesktopLocalMode(PASSWORD);
  const travel = (await desktopCreateFolder({ name: 'Travel' })).folder;
  const japan = (await desktopCreateFolder({ name: 'Japan', parentFolderId: travel.folderId })).folder;
  const shared = await desktopStoreLocalImage(new Blob([PNG], { type: 'image/png' }));
  const cover = await desktopStoreLocalImage(new Blob([PNG.slice(0, 9)], { type: 'image/png' }));
  const orphan = await desktopStoreLocalImage(new Blob([PNG.slice(0, 10)], { type: 'image/png' }));
  await desktopCreateDocument({ title: 'Kyoto', content: `Temples ![t](${shared.url})`, folderId: japan.folderId });
  await desktopCreateDocument({ title: 'Osaka', content: `<img src="${shared.url}"> food`, folderId: japan.folderId });
  const withCover = (await desktopCreateDocument({ title: 'Packing', content: 'list', folderId: travel.folderId })).document;
  db.runSync('UPDATE offline_documents SET cover_image_source = $1 WHERE doc_id = $2', [
    await encryptDesktopLocalValue(cover.url),
    withCover.docId,
  ]);
  for (let i = 0; i < 22; i += 1) await desktopCreateDocument({ title: `Note ${i}`, content: `note ${i}` });
  const trashed = (await desktopCreateDocument({ title: 'Old', content: `![](${orphan.url})` })).document;
  await desktopTrashDocument(trashed.docId);
  leaveDesktopLocalMode();
  return { shared, cover, orphan };
}

beforeEach(() => {
  db = useStore();
  shell = localImportShell(db);
  desktop = installFakeDesktop((cmd, args) => shell.answer(cmd, args));
});

afterEach(() => {
  desktop.uninstall();
});

describe('local-mode import into an account', () => {
  it('copies live documents, folders and referenced images as new create rows, in small batches', async () => {
    const { shared, cover, orphan } = await writeLocalLibrary();
    const localBefore = snapshot('local:v1');

    expect(await desktopImportLocalMode(PASSWORD)).toEqual({ documents: 25, folders: 2, images: 2 });

    expect(shell.batches.map((b) => [b.folders.length, b.images.length, b.documents.length])).toEqual([
      [2, 0, 0],
      [0, 1, 0],
      [0, 1, 0],
      [0, 0, 10],
      [0, 0, 10],
      [0, 0, 5],
    ]);
    expect(snapshot('local:v1')).toEqual(localBefore);
    expect(stagingCounts()).toEqual([0, 0, 0]);
    expect(scheduledDesktopSyncDelay()).toBe(0);

    const documents = rows<Record<string, string>>(db, 'SELECT * FROM offline_documents WHERE account_id = ? ORDER BY title', ACCOUNT);
    expect(documents.map((d) => d.title)).not.toContain('Old');
    expect(documents).toHaveLength(25);
    for (const d of documents) expect(d).toMatchObject({ sync_state: 'create', order_dirty: 1, local_revision: 1, base_revision: 0 });
    const byTitle = Object.fromEntries(documents.map((d) => [d.title, d]));
    const images = rows<Record<string, string>>(db, 'SELECT * FROM offline_images WHERE account_id = ?', ACCOUNT);
    expect(images).toHaveLength(2);
    for (const image of images) {
      expect(image.image_id).not.toBe(shared.url.split('//')[1]);
      expect(image.base64_data).not.toMatch(/^vantrel-encrypted/);
    }
    const sharedCopy = /vantrel-local-image:\/\/[0-9a-f-]+/.exec(byTitle.Kyoto.content)![0];
    expect(byTitle.Kyoto.content).toBe(`Temples ![t](${sharedCopy})`);
    expect(byTitle.Osaka.content).toBe(`<img src="${sharedCopy}"> food`);
    expect(sharedCopy).not.toBe(shared.url);
    expect(byTitle.Packing.cover_image_source).toMatch(/^vantrel-local-image:\/\//);
    expect(byTitle.Packing.cover_image_source).not.toBe(cover.url);
    expect(images.map((i) => `vantrel-local-image://${i.image_id}`).sort()).toEqual(
      [sharedCopy, byTitle.Packing.cover_image_source].sort(),
    );
    expect(JSON.stringify(images)).not.toContain(orphan.url.split('//')[1]);

    const folders = rows<Record<string, string>>(db, 'SELECT * FROM offline_folders WHERE account_id = ? ORDER BY name', ACCOUNT);
    const [japan, travel] = folders;
    expect(folders.map((f) => [f.name, f.sync_state])).toEqual([
      ['Japan', 'create'],
      ['Travel', 'create'],
    ]);
    expect(japan.parent_folder_id).toBe(travel.folder_id);
    expect(byTitle.Kyoto.folder_id).toBe(japan.folder_id);
    expect(byTitle['Note 1'].folder_id).toBeNull();

    // Again: a second, independent copy.
    await desktopImportLocalMode(PASSWORD);
    expect(counts(ACCOUNT)).toEqual([50, 4, 4]);
    expect(snapshot('local:v1')).toEqual(localBefore);
  });

  it('refuses a wrong password, and local mode itself, before writing anything', async () => {
    await writeLocalLibrary();
    await expect(desktopImportLocalMode('not the password')).rejects.toThrow('local_mode_password_invalid');
    await unlockDesktopLocalMode(PASSWORD);
    await expect(desktopImportLocalMode(PASSWORD)).rejects.toThrow('account_mode_required');
    expect(shell.batches).toEqual([]);
    expect(counts(ACCOUNT)).toEqual([0, 0, 0]);
  });

  it.each([
    ['a lost batch (the staged counts do not match)', 'local_import_incomplete', () => {
      db.runSync("DELETE FROM offline_folders WHERE account_id LIKE 'local-import:%' AND name = 'Japan'");
    }],
    ['a sign-out before finalize', 'import_account_changed', () => setSessionAccountReader(async () => null)],
    ['another account signed in before finalize', 'import_account_changed', () => setSessionAccountReader(async () => 'user-2')],
  ])('moves nothing after %s and removes the staging rows', async (_case, code, interfere) => {
    await writeLocalLibrary();
    const localBefore = snapshot('local:v1');
    let interfered = false;
    shell.beforeCommand = (cmd, args) => {
      const batch = (args as { batch?: { documents: unknown[] } }).batch;
      if (!interfered && cmd === 'desktop_import_local_mode' && batch && batch.documents.length > 0) {
        interfered = true;
        interfere();
      }
    };
    await expect(desktopImportLocalMode(PASSWORD)).rejects.toThrow(code);
    expect(stagingCounts()).toEqual([0, 0, 0]);
    expect(counts(ACCOUNT)).toEqual([0, 0, 0]);
    expect(counts('user-2')).toEqual([0, 0, 0]);
    expect(snapshot('local:v1')).toEqual(localBefore);
  });

  it('fails local_image_missing for a reference without its row and leaves no staging rows', async () => {
    const { shared } = await writeLocalLibrary();
    db.runSync('DELETE FROM offline_images WHERE image_id = $1', [shared.url.split('//')[1]]);
    await expect(desktopImportLocalMode(PASSWORD)).rejects.toThrow('local_image_missing');
    expect(stagingCounts()).toEqual([0, 0, 0]);
    expect(counts(ACCOUNT)).toEqual([0, 0, 0]);
  });

  it("keeps a running import's staging rows while a second window reads the summary", async () => {
    await writeLocalLibrary();
    const stale = `local-import:${Date.now() - 25 * 60 * 60 * 1000}-0b6f3f2e-7f55-4d7e-9d1c-6c1f4f1a2b3c`;
    db.runSync("INSERT INTO offline_folders (account_id, folder_id, name) VALUES ($1, 'f', 'left by a crash')", [stale]);
    let summaryInOtherWindow: Promise<unknown> | undefined;
    shell.beforeCommand = (cmd, args) => {
      const batch = (args as { batch?: { documents: unknown[] } }).batch;
      if (!summaryInOtherWindow && cmd === 'desktop_import_local_mode' && batch && batch.documents.length > 0) {
        // The other window's page has its own write queue: its purge runs now, mid-import.
        summaryInOtherWindow = Promise.resolve(shell.answer('desktop_abort_local_mode_import', { request: { stagingAccount: null } }));
      }
    };
    expect(await desktopImportLocalMode(PASSWORD)).toEqual({ documents: 25, folders: 2, images: 2 });
    await summaryInOtherWindow;
    expect(counts(ACCOUNT)).toEqual([25, 2, 2]);
    expect(counts(stale)).toEqual([0, 0, 0]);
  });
});

describe('local library summary', () => {
  it('counts live documents, live folders and own images, after purging stale staging rows', async () => {
    await writeLocalLibrary();
    const stale = 'local-import:0b6f3f2e-7f55-4d7e-9d1c-6c1f4f1a2b3c';
    const running = `local-import:${Date.now()}-0b6f3f2e-7f55-4d7e-9d1c-6c1f4f1a2b3c`;
    for (const account of [stale, running]) {
      db.runSync("INSERT INTO offline_folders (account_id, folder_id, name) VALUES ($1, 'f', 'staged')", [account]);
    }
    // The trashed document is left out; its image is still an own image of the library.
    expect(await desktopLocalImportSummary()).toEqual({ documents: 25, folders: 2, images: 3 });
    expect(counts(stale)).toEqual([0, 0, 0]);
    expect(counts(running)).toEqual([0, 1, 0]);
  });

  it('answers zeros in local mode without touching the database', async () => {
    await writeLocalLibrary();
    await unlockDesktopLocalMode(PASSWORD);
    expect(await desktopLocalImportSummary()).toEqual({ documents: 0, folders: 0, images: 0 });
    expect(desktop.calls).toEqual([]);
  });
});
