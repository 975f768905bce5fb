import type { APIRequestContext, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { safeFilename } from '../src/export/safeFilename';
import { extractImageReferences, rewriteImageReferences } from '../src/library/transfer/documentTransferCore';
// @ts-expect-error: plain JavaScript helper shared with the shell's end-to-end suite
import { compareLibraries, comparableLibrary, imageBytes, inFileNameForm, sha256, transferLibraryPlan } from '../../shell/e2e/transferLibrary.mjs';
import { startStack, type Stack } from './support/stack';

interface Library {
  folders: Array<{ folderId: string; name: string; parentFolderId: string | null }>;
  documents: Array<{ title: string; folderId: string | null; content: string }>;
}

interface Plan {
  folders: Array<{ name: string; parent: number | null }>;
  images: Array<{ seed: number; size: number }>;
  documents: Array<{ title: string; folder: number | null; body: string }>;
}

let stack: Stack;

beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.close());

async function signedIn(username: string): Promise<BrowserContext> {
  stack.service.store.createUser({ username, email: `${username}@example.test`, password: 'correct horse' });
  const context = await stack.newContext();
  expect((await context.request.post('/api/auth/login', { data: { username, password: 'correct horse' } })).status()).toBe(200);
  return context;
}

async function json<T>(response: Awaited<ReturnType<APIRequestContext['get']>>): Promise<T> {
  expect(response.ok(), `${response.url()} answered ${response.status()}`).toBe(true);
  return (await response.json()) as T;
}

/** Writes the plan through the service's API, every image hosted. */
async function seed(request: APIRequestContext, plan: Plan): Promise<void> {
  const folderIds: string[] = [];
  for (const folder of plan.folders) {
    const parentFolderId = folder.parent === null ? null : folderIds[folder.parent];
    folderIds.push((await json<{ folder: { folderId: string } }>(await request.post('/api/folders', { data: { name: folder.name, parentFolderId } }))).folder.folderId);
  }
  const urls: string[] = [];
  for (const image of plan.images) {
    const uploaded = await request.post('/api/images', { headers: { 'Content-Type': 'image/png' }, data: Buffer.from(imageBytes(image.seed, image.size)) });
    urls.push(`/images/${(await json<{ image: { key: string } }>(uploaded)).image.key}`);
  }
  for (const document of plan.documents) {
    const content = document.body.replace(/IMAGE:(\d+)/g, (_, n: string) => urls[Number(n)]);
    const folderId = document.folder === null ? null : folderIds[document.folder];
    await json(await request.post('/api/documents', { data: { title: document.title, content, folderId } }));
  }
}

async function readLibrary(request: APIRequestContext): Promise<{ library: Library; hashOf: (reference: string) => Promise<string> }> {
  const { folders } = await json<Pick<Library, 'folders'>>(await request.get('/api/folders'));
  const { documents: summaries } = await json<{ documents: Array<{ docId: string }> }>(await request.get('/api/documents'));
  const documents: Library['documents'] = [];
  for (const { docId } of summaries) documents.push((await json<{ document: Library['documents'][number] }>(await request.get(`/api/documents/${docId}`))).document);
  const hashOf = async (reference: string) => {
    const key = /u\/[^/]+\/[0-9a-f]+\.(?:png|jpg|gif|webp)/.exec(reference)?.[0];
    if (!key) return `unresolved:${reference}`;
    const image = await request.get(`/images/${key}`);
    return image.ok() ? sha256(await image.body()) : `missing:${key}`;
  };
  return { library: { folders, documents }, hashOf };
}

interface ComparableEntry {
  path: string;
  title: string;
  body: string;
}

const comparable = ({ library, hashOf }: Awaited<ReturnType<typeof readLibrary>>): Promise<ComparableEntry[]> =>
  comparableLibrary(library, hashOf, rewriteImageReferences, extractImageReferences);

describe('export and import round trip in Chromium', () => {
  it('brings a library back with its titles, folders, bodies and image bytes', async () => {
    const plan = transferLibraryPlan({ documents: 60, images: 20, localShare: 0 }) as Plan;
    const exporter = await signedIn('exporter');
    await seed(exporter.request, plan);
    const page = await exporter.newPage();
    await page.goto('/documents');
    const exportAll = page.getByRole('button', { name: 'Export all' });
    await expect.poll(() => exportAll.isEnabled()).toBe(true);
    const [download] = await Promise.all([page.waitForEvent('download'), exportAll.click()]);
    expect(download.suggestedFilename()).toMatch(/^vantrel-export-\d{4}-\d{2}-\d{2}\.zip$/);
    const archive = await download.path();
    await page.getByText('Your migration archive is ready.').waitFor();

    const importer = await signedIn('importer');
    const importPage = await importer.newPage();
    await importPage.goto('/documents');
    const [chooser] = await Promise.all([importPage.waitForEvent('filechooser'), importPage.getByRole('button', { name: 'Import files' }).first().click()]);
    await chooser.setFiles({ name: download.suggestedFilename(), mimeType: 'application/zip', buffer: await import('node:fs').then((fs) => fs.readFileSync(archive)) });
    await expect.poll(async () => (await json<{ documents: unknown[] }>(await importer.request.get('/api/documents'))).documents.length, { timeout: 60_000 }).toBe(60);

    const original = await comparable(await readLibrary(exporter.request));
    const expected: ComparableEntry[] = inFileNameForm(original, safeFilename);
    const copy = await comparable(await readLibrary(importer.request));
    const { expectedPaths, copyPaths, differentBodies } = compareLibraries(expected, copy);
    expect(copyPaths).toEqual(expectedPaths);
    expect(differentBodies).toEqual([]);
    // Names the files could not carry come back in their file-name form.
    expect(copy.map((entry) => entry.title)).toEqual(expect.arrayContaining(['Plans Q3Q4', 'A quoted title', 'hidden dots', 'x'.repeat(80)]));
    expect(copy.some((entry) => entry.path.split('/').length === 8)).toBe(true);
    await exporter.close();
    await importer.close();
  });
});
