import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startStack, type Stack } from './support/stack';

let stack: Stack;

beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.close());

describe('page frame in Chromium', () => {
  it('boots against the stand-in service and asks it for the session', async () => {
    const context = await stack.newContext();
    const page = await context.newPage();
    const session = page.waitForResponse((response) => response.url().endsWith('/api/auth/session'));
    await page.goto('/');
    expect(await (await session).json()).toEqual({ user: null });
    await expect.poll(() => page.title()).toBe('Vantrel — Online Markdown Editor');
    expect(await page.locator('html').getAttribute('lang')).toBe('en');
    await context.close();
  });

  it.each([
    ['/docs', 'Docs · Guides and references — Vantrel', 'http://HOST/docs'],
    ['/changelog?lang=fr', 'Journal des modifications — Vantrel', 'http://HOST/changelog?lang=fr'],
    ['/settings?section=storage', 'Vantrel — Online Markdown Editor', null],
    ['/no/such/page', 'Page not found — Vantrel', null],
  ])('titles %s', async (address, title, canonical) => {
    const context = await stack.newContext();
    const page = await context.newPage();
    await page.goto(address);
    await expect.poll(() => page.title()).toBe(title);
    const link = page.locator('link[rel="canonical"]');
    if (canonical) expect(await link.getAttribute('href')).toBe(canonical.replace('http://HOST', stack.pages.url));
    else expect(await link.count()).toBe(0);
    await context.close();
  });

  it('starts the second ink blob of the landing backdrop 3 s later', async () => {
    const context = await stack.newContext();
    const page = await context.newPage();
    await page.goto('/');
    const blobs = page.locator('.vt-paper-grain .vt-ink-drift');
    await expect.poll(() => blobs.count()).toBe(2);
    const delays = await blobs.evaluateAll((elements) => elements.map((element) => getComputedStyle(element).animationDelay));
    expect(delays).toEqual(['0s', '3s']);
    await context.close();
  });

  it('shows the not-found page inside the layout', async () => {
    const context = await stack.newContext();
    const page = await context.newPage();
    await page.goto('/nowhere');
    await expect.poll(() => page.getByText('404').isVisible()).toBe(true);
    expect(await page.getByRole('combobox', { name: 'Language' }).isVisible()).toBe(true);
    await context.close();
  });

  it('switches the language and keeps the choice after a reload', async () => {
    const context = await stack.newContext();
    const page = await context.newPage();
    await page.goto('/docs');
    await expect.poll(() => page.title()).toBe('Docs · Guides and references — Vantrel');
    await page.getByRole('combobox', { name: 'Language' }).selectOption('ja');
    await expect.poll(() => page.title()).toBe('ドキュメント · ガイドとリファレンス — Vantrel');
    expect(await page.locator('html').getAttribute('lang')).toBe('ja');
    await page.reload();
    await expect.poll(() => page.title()).toBe('ドキュメント · ガイドとリファレンス — Vantrel');
    expect(await page.getByRole('combobox', { name: '言語' }).inputValue()).toBe('ja');
    await context.close();
  });
});
