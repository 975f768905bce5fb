import { describe, expect, it } from 'vitest';
import { importDocumentsFromFiles } from '../../../src/library/transfer/importDocuments';
import { unzipImportArchive } from '../../../src/library/transfer/unzipImportArchive';
import { buildZip, deflatedZeros, zipFile, type FixtureEntry } from './zipFixture';
import { useImportService } from './importService';

const MiB = 1024 * 1024;
const budget = { remainingFiles: 1000, remainingBytes: 250 * MiB };
const nestedPath = (levels: number) => `${Array.from({ length: levels }, (_, index) => `level${index + 1}`).join('/')}/deep.md`;

interface HostileCase {
  name: string;
  entries: () => FixtureEntry[];
  /** The failure reason, or the titles of the documents imported. */
  outcome: { fails: string } | { titles: string[] };
}

const cases: HostileCase[] = [
  { name: 'climbing and absolute names alone', entries: () => ['../evil.md', '/abs.md', 'a/../../x.md'].map((name) => ({ name, data: '# evil' })), outcome: { fails: 'no_markdown_files' } },
  {
    name: 'climbing and absolute names beside ok.md',
    entries: () => [...['../evil.md', '/abs.md', 'a/../../x.md'].map((name) => ({ name, data: '# evil' })), { name: 'ok.md', data: '# ok' }],
    outcome: { titles: ['ok'] },
  },
  {
    name: 'a link entry named link.md',
    entries: () => [{ name: 'link.md', data: '../../etc/passwd', stored: true, unixMode: 0o120777 }, { name: 'ok.md', data: '# ok' }],
    outcome: { titles: ['ok'] },
  },
  {
    name: 'a directory entry by mode and by name',
    entries: () => [{ name: 'notes.md', data: '', unixMode: 0o040755 }, { name: 'dir/', data: '' }, { name: 'ok.md', data: '# ok' }],
    outcome: { titles: ['ok'] },
  },
  { name: 'a name with NUL', entries: () => [{ name: 'bad\0.md', data: '# nul' }, { name: 'ok.md', data: '# ok' }], outcome: { titles: ['ok'] } },
  { name: 'a name with control characters', entries: () => [{ name: 'be\u0007ll\u001b.md', data: '# bell' }], outcome: { titles: ['bell'] } },
  { name: '9 nested folders', entries: () => [{ name: nestedPath(9), data: '# deep' }], outcome: { fails: 'too_deep' } },
  { name: '8 nested folders', entries: () => [{ name: nestedPath(8), data: '# deep' }], outcome: { titles: ['deep'] } },
  { name: 'a .md declaring 100 bytes that inflates to 2 MiB', entries: () => [{ name: 'bomb.md', raw: deflatedZeros(2 * MiB), declaredSize: 100 }], outcome: { fails: 'archive_failed' } },
  {
    name: '1 MiB declared in total, 300 MiB inflated',
    entries: () => [{ name: 'small.md', data: 'fine' }, { name: 'bomb.png', raw: deflatedZeros(300 * MiB), declaredSize: MiB - 4 }],
    outcome: { fails: 'archive_failed' },
  },
  {
    name: '10 GiB of zeros with honest sizes',
    entries: () => [{ name: 'zeros.md', raw: new Uint8Array(64), declaredSize: 10 * 1024 * MiB, zip64: true }],
    outcome: { fails: 'import_too_large' },
  },
  {
    name: 'a ZIP inside the ZIP',
    entries: () => [{ name: 'inner.zip', data: buildZip([{ name: 'hidden.md', data: '# hidden' }]) }, { name: 'ok.md', data: '# ok' }],
    outcome: { titles: ['ok'] },
  },
  { name: '1,001 entries', entries: () => Array.from({ length: 1001 }, (_, index) => ({ name: `n${index}.txt`, data: '' })), outcome: { fails: 'too_many_files' } },
];

describe('hostile archives', () => {
  const service = useImportService();

  it.each(cases)('$name', async ({ entries, outcome }) => {
    const before = service.library('ada');
    const run = importDocumentsFromFiles([zipFile('hostile.zip', buildZip(entries()))], () => undefined, undefined, { owner: service.accounts.ada });
    const after = () => service.library('ada');
    if ('fails' in outcome) {
      await expect(run).rejects.toMatchObject({ reason: outcome.fails });
      expect(after()).toEqual(before);
      expect(service.requests.filter((request) => request.method !== 'GET')).toEqual([]);
      return;
    }
    await expect(run).resolves.toMatchObject({ imported: outcome.titles.length });
    const known = new Set(before.documents.map((document) => document.docId));
    const added = after().documents.filter((document) => !known.has(document.docId));
    expect(added.map((document) => document.title)).toEqual(outcome.titles);
    // Only the folders the archive's own paths name are made.
    const knownFolders = new Set(before.folders.map((folder) => folder.folderId));
    const folderNames = after().folders.filter((folder) => !knownFolders.has(folder.folderId)).map((folder) => folder.name);
    expect(folderNames.every((name) => /^level\d$/.test(name))).toBe(true);
  });
});

describe('archive entry sizes', () => {
  it('takes an entry that inflates to exactly its declared size and refuses one byte more', () => {
    const text = 'x'.repeat(1000);
    const exact = unzipImportArchive(buildZip([{ name: 'a.md', data: text }]), budget);
    expect(new TextDecoder().decode(exact[0][1])).toBe(text);
    expect(() => unzipImportArchive(buildZip([{ name: 'a.md', data: text, declaredSize: 999 }]), budget)).toThrow('archive_failed');
    expect(() => unzipImportArchive(buildZip([{ name: 'a.md', data: text, declaredSize: 1001 }]), budget)).toThrow('archive_failed');
  });

  it('checks declared sizes against the remaining budgets and the per-entry limits before inflating', () => {
    const archive = buildZip([{ name: 'a.md', data: 'abc' }, { name: 'b.png', data: 'png' }]);
    expect(() => unzipImportArchive(archive, { remainingFiles: 1, remainingBytes: MiB })).toThrow('too_many_files');
    expect(() => unzipImportArchive(archive, { remainingFiles: 2, remainingBytes: 5 })).toThrow('import_too_large');
    const bigMarkdown = buildZip([{ name: 'big.md', raw: new Uint8Array(8), declaredSize: MiB + 1 }]);
    expect(() => unzipImportArchive(bigMarkdown, budget)).toThrow('document_too_large:big.md');
    const bigImage = buildZip([{ name: 'big.webp', raw: new Uint8Array(8), declaredSize: 50 * MiB + 1 }]);
    expect(() => unzipImportArchive(bigImage, budget)).toThrow('image_too_large:big.webp');
  });

  it('refuses what is not an archive', () => {
    expect(() => unzipImportArchive(new TextEncoder().encode('not a zip at all, just text'), budget)).toThrow('archive_failed');
  });
});
