import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarnessPage, startEditorBrowser, type EditorBrowser } from './editorBrowser';
import { startStack, type Stack } from './support/stack';

// The documents panel in Chromium with real drag and drop, against the
// stand-in service; file drops on a page that mounts the panel alone.

let stack: Stack;
let harness: EditorBrowser;

beforeAll(async () => {
  stack = await startStack();
  harness = await startEditorBrowser();
});
afterAll(async () => {
  await stack?.close();
  await harness?.close();
});

interface Library {
  context: BrowserContext;
  page: Page;
  /** Tree requests the page sent: moves, reorders and folder changes. */
  treeRequests: string[];
  document(docId: string): Promise<{ folderId: string | null; sortOrder: number }>;
  folder(folderId: string): Promise<{ parentFolderId: string | null }>;
}

/** An account with folders P > C, Q (with q1, q2, q3) and root documents r1, r2, open in the editor at r1. */
async function openLibrary(username: string): Promise<Library> {
  stack.service.store.createUser({ username, email: `${username}@example.test`, password: 'correct horse' });
  const context = await stack.newContext();
  expect((await context.request.post('/api/auth/login', { data: { username, password: 'correct horse' } })).status()).toBe(200);
  const post = (path: string, data: unknown) => context.request.post(path, { data });
  await post('/api/folders', { folderId: `${username}-P`, name: 'Parent', parentFolderId: null });
  await post('/api/folders', { folderId: `${username}-C`, name: 'Child', parentFolderId: `${username}-P` });
  await post('/api/folders', { folderId: `${username}-Q`, name: 'Queue', parentFolderId: null });
  for (const id of ['q1', 'q2', 'q3']) await post('/api/documents', { docId: `${username}-${id}`, title: id.toUpperCase(), folderId: `${username}-Q` });
  for (const id of ['r1', 'r2']) await post('/api/documents', { docId: `${username}-${id}`, title: id.toUpperCase(), folderId: null });
  const page = await context.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  const treeRequests: string[] = [];
  page.on('request', (request) => {
    const path = new URL(request.url()).pathname;
    if (/\/api\/(tree\/|folders\/[^/]+\/parent|documents\/[^/]+\/(folder|order))/.test(path)) treeRequests.push(`${request.method()} ${path}`);
  });
  await page.goto(`/editor/${username}-r1`);
  await page.getByRole('tree').locator('[data-tree-row]').first().waitFor();
  const documents = async () => ((await (await context.request.get('/api/documents')).json()) as { documents: Array<{ docId: string; folderId: string | null; sortOrder: number }> }).documents;
  const folders = async () => ((await (await context.request.get('/api/folders')).json()) as { folders: Array<{ folderId: string; parentFolderId: string | null }> }).folders;
  return {
    context,
    page,
    treeRequests,
    document: async (docId) => (await documents()).find((entry) => entry.docId === `${username}-${docId}`)!,
    folder: async (folderId) => (await folders()).find((entry) => entry.folderId === `${username}-${folderId}`)!,
  };
}

const row = (page: Page, key: string) => page.locator(`[data-tree-row="${key}"]`);

describe('dragging in the documents panel', () => {
  it('refuses a folder onto its own child or its current parent without a request, and moves a document into a folder', async () => {
    const library = await openLibrary('dragger');
    const { page } = library;
    await row(page, 'folder:dragger-P').click();
    await row(page, 'folder:dragger-C').waitFor();
    await row(page, 'folder:dragger-P').dragTo(row(page, 'folder:dragger-C'));
    await row(page, 'folder:dragger-C').dragTo(row(page, 'folder:dragger-P'));
    await page.waitForTimeout(300);
    expect(library.treeRequests).toEqual([]);
    expect((await library.folder('C')).parentFolderId).toBe('dragger-P');

    await row(page, 'doc:dragger-r2').dragTo(row(page, 'folder:dragger-C'));
    await expect.poll(async () => (await library.document('r2')).folderId).toBe('dragger-C');
    expect(library.treeRequests).toEqual(['PUT /api/documents/dragger-r2/folder']);
    await library.context.close();
  });

  it('reorders within a folder: the lower half of the last row puts the document last', async () => {
    const library = await openLibrary('orderer');
    const { page } = library;
    await row(page, 'folder:orderer-Q').click();
    const last = row(page, 'doc:orderer-q3');
    await last.waitFor();
    const box = (await last.boundingBox())!;
    await row(page, 'doc:orderer-q1').dragTo(last, { targetPosition: { x: 60, y: box.height - 4 } });
    await expect.poll(async () => (await library.document('q1')).sortOrder).toBe(2);
    expect([(await library.document('q2')).sortOrder, (await library.document('q3')).sortOrder]).toEqual([0, 1]);
    // Across folders a document row is no reorder target.
    await row(page, 'doc:orderer-r1').dragTo(row(page, 'doc:orderer-q2'));
    await page.waitForTimeout(300);
    expect(library.treeRequests).toEqual(['PUT /api/documents/orderer-q1/order']);
    await library.context.close();
  });

  it('moves a selection of several documents together', async () => {
    const library = await openLibrary('mover');
    const { page } = library;
    const modifier = process.platform === 'darwin' ? 'Meta' : 'Control';
    await row(page, 'doc:mover-r1').click({ modifiers: [modifier] });
    await row(page, 'doc:mover-r2').click({ modifiers: [modifier] });
    await page.getByText('2 items selected').first().waitFor();
    await row(page, 'doc:mover-r2').dragTo(row(page, 'folder:mover-Q'));
    await expect.poll(async () => [(await library.document('r1')).folderId, (await library.document('r2')).folderId]).toEqual(['mover-Q', 'mover-Q']);
    expect(library.treeRequests).toEqual(['POST /api/tree/move']);
    await expect.poll(() => page.getByText('2 items selected').count()).toBe(0);
    await library.context.close();
  });
});

describe('dropping files on the documents panel', () => {
  it('passes only the Markdown files to the import, with the folder dropped on', async () => {
    const page = await openHarnessPage(harness, '/e2e/documentsPanelHarness.html');
    const target = row(page, 'folder:f1');
    await target.waitFor();
    const transfer = await page.evaluateHandle(() => {
      const data = new DataTransfer();
      data.items.add(new File(['# A'], 'A.MD', { type: 'text/markdown' }));
      data.items.add(new File(['b'], 'b.txt', { type: 'text/plain' }));
      return data;
    });
    await target.dispatchEvent('dragenter', { dataTransfer: transfer });
    await target.dispatchEvent('dragover', { dataTransfer: transfer });
    expect(await page.getByText('Release to import Markdown files').isVisible()).toBe(true);
    await target.dispatchEvent('drop', { dataTransfer: transfer });
    expect(await page.evaluate(() => window.harnessCalls)).toEqual([{ call: 'import', args: [['A.MD'], 'f1'] }]);
    await page.close();
  });
});
