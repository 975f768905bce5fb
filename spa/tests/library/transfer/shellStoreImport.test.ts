import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { uploadImage } from '../../../src/frame/api/operations/images';
import { setImageCompressionPlatform } from '../../../src/library/images/compression/prepareImportedImage';
import { setSessionAccountReader } from '../../../src/library/offline/account';
import { importDocumentsFromFiles } from '../../../src/library/transfer/importDocuments';
import { installFakeDesktop } from '../../frame/fakeDesktop';
import { ACCOUNT, rows, useStore } from '../harness';
import type { SqliteTestDatabase } from '../sqliteDatabase';
import { PNG_1X1, pickedFile } from './importService';

let db: SqliteTestDatabase;
let uninstall: () => void;

beforeEach(() => {
  db = useStore();
  uninstall = installFakeDesktop().uninstall;
});
afterEach(() => {
  uninstall();
  setImageCompressionPlatform({ worker: null });
});

const documents = () => rows<{ title: string; content: string; folder_id: string | null; account_id: string }>(db, 'SELECT account_id, title, content, folder_id FROM offline_documents ORDER BY title');

describe("import into the shell's offline store", () => {
  it('writes the folder, the document with its local image and nothing else', async () => {
    const files = [
      pickedFile('note.md', '![p](../pictures/photo.png)', { folderPath: 'picked/chapter/note.md' }),
      pickedFile('photo.png', PNG_1X1, { folderPath: 'picked/pictures/photo.png', type: 'image/png' }),
      pickedFile('.DS_Store', 'junk', { folderPath: 'picked/.DS_Store' }),
    ];
    await expect(importDocumentsFromFiles(files, () => undefined, undefined, { owner: ACCOUNT })).resolves.toEqual({ imported: 1, flattenedGifCount: 0 });
    const folders = rows<{ folder_id: string; name: string; parent_folder_id: string | null }>(db, 'SELECT folder_id, name, parent_folder_id FROM offline_folders');
    expect(folders.map((folder) => [folder.name, folder.parent_folder_id])).toEqual([['chapter', null]]);
    const images = rows<{ image_id: string; byte_size: number }>(db, 'SELECT image_id, byte_size FROM offline_images');
    expect(images).toEqual([{ image_id: expect.any(String), byte_size: PNG_1X1.length }]);
    expect(documents()).toEqual([{ account_id: ACCOUNT, title: 'note', content: `![p](vantrel-local-image://${images[0].image_id})`, folder_id: folders[0].folder_id }]);
  });

  it('stops with import_account_changed when the signed-in account changes, writing nothing more', async () => {
    const files = ['a.md', 'b.md', 'c.md'].map((name) => pickedFile(name, name));
    let written = 0;
    const progress = (done: number) => {
      written = done;
      if (done === 1) setSessionAccountReader(async () => 'someone-else');
    };
    await expect(importDocumentsFromFiles(files, progress, undefined, { owner: ACCOUNT })).rejects.toMatchObject({ code: 'import_account_changed' });
    expect(written).toBe(1);
    expect(documents().map((document) => [document.account_id, document.title])).toEqual([[ACCOUNT, 'a']]);
  });
});

describe("the shell's image upload", () => {
  const MB = 1000 * 1000;
  function encodeTo(bytes: number, type: string) {
    setImageCompressionPlatform({
      worker: null,
      canvas: () => ({ decode: async () => ({ width: 4000, height: 3000, encode: async () => new Blob([new Uint8Array(bytes)], { type }), close: () => undefined }) }),
    });
  }

  it('stores an animated GIF above 10 MiB as the re-encoded still image and says so', async () => {
    encodeTo(3 * MB, 'image/png');
    const stored = await uploadImage(new File([new Uint8Array(12 * MB)], 'loop.gif', { type: 'image/gif' }), { purpose: 'persistent' });
    expect(stored).toMatchObject({ contentType: 'image/png', size: 3 * MB, flattenedAnimation: true });
    expect(rows(db, 'SELECT content_type, byte_size FROM offline_images')).toEqual([{ content_type: 'image/png', byte_size: 3 * MB }]);
  });

  it('refuses with 413 an image that cannot be brought within the limit, storing nothing', async () => {
    encodeTo(11 * MB, 'image/webp');
    await expect(uploadImage(new File([new Uint8Array(12 * MB)], 'big.png', { type: 'image/png' }))).rejects.toMatchObject({ status: 413, code: 'image_too_large' });
    expect(rows(db, 'SELECT image_id FROM offline_images')).toEqual([]);
  });
});
