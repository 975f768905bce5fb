import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startStack, type Stack } from './support/stack';

let stack: Stack;

beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.close());

describe('document covers in Chromium', () => {
  it('uploads a drawn default cover once, as JPEG bytes, and stores its address', async () => {
    stack.service.store.createUser({ username: 'cover1', email: 'cover1@example.test', password: 'correct horse' });
    const context = await stack.newContext();
    expect((await context.request.post('/api/auth/login', { data: { username: 'cover1', password: 'correct horse' } })).status()).toBe(200);
    const created = await context.request.post('/api/documents', { data: { title: 'Spring notes', content: 'Body' } });
    const { document } = (await created.json()) as { document: { docId: string } };

    const page = await context.newPage();
    const uploads: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && new URL(request.url()).pathname === '/api/images') uploads.push(request.headers()['content-type'] ?? '');
    });
    await page.goto(`/editor/${document.docId}`);
    await page.locator('.ProseMirror').waitFor();
    await page.getByRole('button', { name: 'Set article cover' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.locator('img').waitFor();
    await dialog.getByRole('button', { name: 'Save cover' }).click();
    await dialog.waitFor({ state: 'detached' });

    const stored = (await (await context.request.get(`/api/documents/${document.docId}`)).json()) as { document: { coverMode: string; coverImageSource: string } };
    expect(stored.document.coverMode).toBe('default');
    expect(stored.document.coverImageSource).toMatch(/^https?:\/\/.+\.jpg$/);
    expect(uploads).toHaveLength(1);
    const image = await context.request.get(stored.document.coverImageSource);
    const bytes = await image.body();
    expect([...bytes.subarray(0, 3)]).toEqual([0xff, 0xd8, 0xff]);
    await page.locator('[data-vantrel-document-cover] img').waitFor();
    await context.close();
  });
});
