import type { Dialog, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startStack, type Stack } from './support/stack';

let stack: Stack;

beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.close());

/** Answers the page's next dialogs in turn: true accepts a confirmation, a text fills a prompt, null dismisses. */
function answerDialogs(page: Page, answers: Array<boolean | string | null>) {
  const seen: string[] = [];
  const handler = (dialog: Dialog) => {
    seen.push(`${dialog.type()}: ${dialog.message()}`);
    const answer = answers.shift();
    if (answer === null || answer === false || answer === undefined) void dialog.dismiss();
    else void dialog.accept(typeof answer === 'string' ? answer : undefined);
  };
  page.on('dialog', handler);
  return seen;
}

describe('My documents and Trash in Chromium', () => {
  it('lists, restores and deletes for good only with the typed confirmation', async () => {
    stack.service.store.createUser({ username: 'librarian', email: 'librarian@example.test', password: 'correct horse' });
    const context = await stack.newContext();
    expect((await context.request.post('/api/auth/login', { data: { username: 'librarian', password: 'correct horse' } })).status()).toBe(200);
    const create = async (title: string) =>
      ((await (await context.request.post('/api/documents', { data: { title, content: 'text' } })).json()) as { document: { docId: string } }).document.docId;
    const plans = await create('Plans');
    const untitled = await create('');
    const page = await context.newPage();

    await page.goto('/documents');
    await page.getByRole('link', { name: /Plans/ }).waitFor();
    expect(await page.getByRole('link', { name: /Untitled/ }).getAttribute('href')).toBe(`/editor/${untitled}`);
    expect(await page.getByRole('link', { name: 'New document' }).getAttribute('href')).toBe('/editor?create=true');

    for (const docId of [plans, untitled]) expect((await context.request.delete(`/api/documents/${docId}`)).status()).toBe(200);
    await page.getByRole('link', { name: 'Trash' }).click();
    const untitledRow = page.getByRole('listitem').filter({ hasText: 'Untitled' });
    await untitledRow.waitFor();
    expect(await untitledRow.textContent()).toContain('Permanently deleted on');

    const deletions: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'DELETE' && request.url().endsWith('/permanent')) deletions.push(request.postData() ?? '');
    });
    const seen = answerDialogs(page, [false, true, null, true, 'delete', true, 'DELETE']);
    const deleteUntitled = () => untitledRow.getByRole('button', { name: 'Delete permanently' }).click();

    await deleteUntitled();
    await expect.poll(() => seen.length).toBe(1);
    await deleteUntitled();
    await expect.poll(() => seen.length).toBe(3);
    expect(seen[1]).toBe('confirm: Permanent deletion also removes version history and cannot be undone. Continue?');
    expect(seen[2]).toBe('prompt: Type “DELETE” to confirm permanent deletion:');
    expect(deletions).toEqual([]);

    await deleteUntitled();
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('The action failed. Please try again.');
    expect(deletions).toEqual(['{"confirmation":"delete"}']);
    expect(await untitledRow.isVisible()).toBe(true);

    await deleteUntitled();
    await expect.poll(() => untitledRow.count()).toBe(0);
    expect(deletions).toEqual(['{"confirmation":"delete"}', '{"confirmation":"DELETE"}']);
    expect(stack.service.store.library.getDocument(stack.service.store.findUserByLogin('librarian')!.id, untitled)).toBeUndefined();

    await page.getByRole('listitem').filter({ hasText: 'Plans' }).getByRole('button', { name: 'Restore' }).click();
    await page.getByText('Trash is empty.').waitFor();
    await page.getByRole('link', { name: 'Back to documents' }).click();
    await page.getByRole('link', { name: /Plans/ }).waitFor();
    await context.close();
  });
});
