import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startStack, type Stack } from './support/stack';

let stack: Stack;

beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.close());

describe('document search in Chromium', () => {
  it('opens with Ctrl+K, finds a body word through the service, opens the row with Enter, and leaves Ctrl+P to the browser', async () => {
    stack.service.store.createUser({ username: 'seeker', email: 'seeker@example.test', password: 'correct horse' });
    const context = await stack.newContext();
    await context.request.post('/api/auth/login', { data: { username: 'seeker', password: 'correct horse' } });
    const create = async (title: string, content: string) =>
      ((await (await context.request.post('/api/documents', { data: { title, content } })).json()) as { document: { docId: string } }).document.docId;
    await create('Shopping', 'milk and bread');
    const voyage = await create('Voyage', 'We sailed past the Lighthouse at dawn.');
    const page = await context.newPage();
    const searches: string[] = [];
    page.on('request', (request) => {
      if (new URL(request.url()).pathname === '/api/documents/search') searches.push(new URL(request.url()).search);
    });
    await page.goto('/documents');
    await page.getByRole('link', { name: /Voyage/ }).waitFor();

    // A listener after the page's own sees whether the page took Ctrl+P.
    await page.evaluate(() => {
      const seen: boolean[] = [];
      (window as unknown as { printKeys: boolean[] }).printKeys = seen;
      window.addEventListener('keydown', (event) => {
        if (event.ctrlKey && event.key === 'p') seen.push(event.defaultPrevented);
      });
    });
    await page.keyboard.press('Control+p');
    expect(await page.evaluate(() => (window as unknown as { printKeys: boolean[] }).printKeys)).toEqual([false]);
    expect(await page.getByRole('dialog').count()).toBe(0);

    await page.keyboard.press('Control+k');
    const dialog = page.getByRole('dialog', { name: 'Search all documents' });
    await dialog.waitFor();
    await page.keyboard.type('lighthouse', { delay: 30 });
    const row = dialog.getByRole('option');
    await expect.poll(() => row.count()).toBe(1);
    expect(await row.locator('mark').textContent()).toBe('Lighthouse');
    expect(await row.textContent()).toContain('Content match');
    expect(searches).toEqual(['?q=lighthouse&limit=20']);

    await page.keyboard.press('Enter');
    await page.waitForURL(`**/editor/${voyage}`);
    expect(await page.getByRole('dialog').count()).toBe(0);
    await context.close();
  });
});
