import { afterEach, describe, expect, it, vi } from 'vitest';
import { dictionaries } from '../../../src/frame/i18n/dictionaries';
import { ImportInterruptedError } from '../../../src/library/transfer/importErrors';
import { getImportErrorMessage } from '../../../src/library/transfer/importMessages';
import { importDocumentsFromFiles } from '../../../src/library/transfer/importDocuments';
import { buildZip, zipFile } from './zipFixture';
import { PNG_1X1, pickedFile, useImportService, type ServiceRequest } from './importService';

const en = dictionaries.en;
const service = useImportService();
const owner = () => service.accounts.ada;
const noProgress = () => undefined;

afterEach(() => vi.useRealTimers());

function rateLimitOnce(seconds: number, matches: (request: ServiceRequest) => boolean) {
  let answered = false;
  service.intercept = (request) => {
    if (answered || !matches(request)) return undefined;
    answered = true;
    return new Response(JSON.stringify({ error: 'Too many requests', code: 'too_many_requests' }), { status: 429, headers: { 'Retry-After': String(seconds) } });
  };
}

const isDocumentWrite = (request: ServiceRequest) => request.method === 'POST' && request.path === '/api/documents';
const documentWrites = () => service.requests.filter(isDocumentWrite).length;

/** Lets the import run until `ready` holds, then moves the fake clock. */
async function until(ready: () => boolean) {
  for (let turn = 0; turn < 500 && !ready(); turn += 1) await new Promise((resolve) => setImmediate(resolve));
  expect(ready()).toBe(true);
}

describe('import against the service', () => {
  it('imports a picked folder: one document in its subfolder, its image uploaded and referenced, hidden and __MACOSX entries left', async () => {
    const before = service.library('ada');
    const files = [
      pickedFile('note.md', '# Note\n\n![photo](../pictures/photo.png)\n', { folderPath: 'picked/chapter/note.md' }),
      pickedFile('photo.png', PNG_1X1, { folderPath: 'picked/pictures/photo.png', type: 'image/png' }),
      pickedFile('.hidden.md', 'secret', { folderPath: 'picked/chapter/.hidden.md' }),
      pickedFile('junk.md', 'junk', { folderPath: 'picked/__MACOSX/chapter/junk.md' }),
      pickedFile('notes.txt', 'ignored', { folderPath: 'picked/notes.txt' }),
    ];
    const progress: Array<[number, number]> = [];
    await expect(importDocumentsFromFiles(files, (done, total) => progress.push([done, total]), undefined, { owner: owner() })).resolves.toEqual({ imported: 1, flattenedGifCount: 0 });
    const after = service.library('ada');
    const folder = after.folders.find((candidate) => !before.folders.some((known) => known.folderId === candidate.folderId))!;
    expect(folder).toMatchObject({ name: 'chapter', parentFolderId: null });
    const created = after.documents.filter((document) => !before.documents.some((known) => known.docId === document.docId));
    expect(created).toHaveLength(1);
    expect(created[0]).toMatchObject({ title: 'note', folderId: folder.folderId });
    const image = after.images.find((key) => !before.images.includes(key))!;
    expect(created[0].content).toMatch(new RegExp(`^# Note\\n\\n!\\[photo\\]\\(http://127\\.0\\.0\\.1:\\d+/${image}\\)\\n$`));
    expect(progress.at(-1)).toEqual([2, 2]);
    // The released image stays: the document refers to it.
    await until(() => service.requests.some((request) => request.path === '/api/storage/release-images'));
    expect(service.library('ada').images).toContain(image);
  });

  it('refuses 1,001 Markdown files and a lone manifest before any request', async () => {
    const many = Array.from({ length: 1001 }, (_, index) => pickedFile(`n${index}.md`, 'x'));
    await expect(importDocumentsFromFiles(many, noProgress, undefined, { owner: owner() })).rejects.toMatchObject({ reason: 'too_many_files' });
    const manifest = importDocumentsFromFiles([pickedFile('manifest.json', '{}')], noProgress, undefined, { owner: owner() });
    await expect(manifest).rejects.toSatisfy((error: unknown) =>
      getImportErrorMessage(error, en.transfer, en.errors) === 'manifest.json is not supported. Choose a Markdown (.md) file or a Vantrel ZIP migration archive.');
    expect(service.requests).toEqual([]);
  });

  it('imports a migration archive without its root folder', async () => {
    const archive = buildZip([
      { name: 'Vantrel export/manifest.json', data: JSON.stringify({ format: 'vantrel-markdown-export' }) },
      { name: 'Vantrel export/Top.md', data: 'top' },
      { name: 'Vantrel export/Projects/Plan.md', data: 'plan' },
      { name: 'elsewhere.md', data: 'outside the export' },
    ]);
    const before = service.library('ada');
    await expect(importDocumentsFromFiles([zipFile('export.zip', archive)], noProgress, undefined, { owner: owner() })).resolves.toMatchObject({ imported: 2 });
    const after = service.library('ada');
    const folders = after.folders.filter((folder) => !before.folders.some((known) => known.folderId === folder.folderId));
    expect(folders.map((folder) => [folder.name, folder.parentFolderId])).toEqual([['Projects', null]]);
    const created = after.documents.filter((document) => !before.documents.some((known) => known.docId === document.docId));
    expect(created.map((document) => [document.title, document.folderId]).sort()).toEqual([['Plan', folders[0].folderId], ['Top', null]]);
  });

  it('waits out a 30 s rate limit with the waiting notice, then continues', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    rateLimitOnce(30, isDocumentWrite);
    const waiting: boolean[] = [];
    const run = importDocumentsFromFiles([pickedFile('a.md', 'a'), pickedFile('b.md', 'b')], noProgress, undefined, { owner: owner(), onWaitingChange: (value) => waiting.push(value) });
    await until(() => waiting.length === 1);
    expect(waiting).toEqual([true]);
    await vi.advanceTimersByTimeAsync(29_000);
    expect(documentWrites()).toBe(1);
    await vi.advanceTimersByTimeAsync(1_000);
    await expect(run).resolves.toMatchObject({ imported: 2 });
    expect(waiting).toEqual([true, false]);
    expect(documentWrites()).toBe(3);
  });

  it('stops resumably when the service asks for 150 s; resuming creates only what is left', async () => {
    rateLimitOnce(150, (request) => isDocumentWrite(request) && documentWrites() === 2);
    const files = ['a.md', 'b.md', 'c.md'].map((name) => pickedFile(name, name));
    const failure = await importDocumentsFromFiles(files, noProgress, undefined, { owner: owner() }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ImportInterruptedError);
    const interrupted = failure as ImportInterruptedError;
    expect([interrupted.canResume, interrupted.imported, interrupted.total]).toEqual([true, 1, 3]);
    await expect(interrupted.resume()).resolves.toMatchObject({ imported: 3 });
    expect(documentWrites()).toBe(4);
  });

  it('stops at the storage quota after 3 of 5 and creates exactly the other 2 on resume', async () => {
    const library = service.service.store.library;
    // Five documents of 100 bytes each (a title of one letter, 99 bytes of body): room for three.
    service.limitStorage('ada', 300);
    const files = ['a', 'b', 'c', 'd', 'e'].map((name) => pickedFile(`${name}.md`, 'x'.repeat(99)));
    const before = service.library('ada').documents.length;
    try {
      const failure = (await importDocumentsFromFiles(files, noProgress, undefined, { owner: owner() }).catch((error: unknown) => error)) as ImportInterruptedError;
      expect(failure).toBeInstanceOf(ImportInterruptedError);
      expect(getImportErrorMessage(failure, en.transfer, en.errors)).toBe(
        'Confirmed 3/5 documents imported. Cloud storage is full — permanently delete unneeded documents from Trash You can continue the remaining import.',
      );
      expect(service.library('ada').documents.length - before).toBe(3);
      library.limits.storageBytes = undefined;
      await expect(failure.resume()).resolves.toMatchObject({ imported: 5 });
      expect(service.library('ada').documents.length - before).toBe(5);
    } finally {
      library.limits.storageBytes = undefined;
    }
  });

  it('stops for good when the service reports another signed-in account, writing nothing more', async () => {
    const files = ['a.md', 'b.md', 'c.md'].map((name) => pickedFile(name, name));
    let written = 0;
    service.intercept = (request) => {
      if (isDocumentWrite(request) && ++written === 2) service.signIn('bob');
      return undefined;
    };
    const bobBefore = service.library('bob');
    await expect(importDocumentsFromFiles(files, noProgress, undefined, { owner: owner() })).rejects.toMatchObject({ code: 'import_account_changed' });
    expect(service.library('bob')).toEqual(bobBefore);
    expect(documentWrites()).toBe(2);
  });
});
