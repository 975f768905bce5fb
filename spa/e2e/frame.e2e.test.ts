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
    expect(await page.getByRole('button', { name: 'Language' }).isVisible()).toBe(true);
    await context.close();
  });

  it('switches the language and keeps the choice after a reload', async () => {
    const context = await stack.newContext();
    const page = await context.newPage();
    await page.goto('/docs');
    await expect.poll(() => page.title()).toBe('Docs · Guides and references — Vantrel');
    await page.getByRole('button', { name: 'Language' }).click();
    await page.getByRole('menuitemradio', { name: '日本語' }).click();
    await expect.poll(() => page.title()).toBe('ドキュメント · ガイドとリファレンス — Vantrel');
    expect(await page.locator('html').getAttribute('lang')).toBe('ja');
    await page.reload();
    await expect.poll(() => page.title()).toBe('ドキュメント · ガイドとリファレンス — Vantrel');
    expect(await page.getByRole('button', { name: '言語' }).textContent()).toBe('日本語');
    await context.close();
  });

  it('replaces lang in the address on a language choice, without a new history entry', async () => {
    const context = await stack.newContext();
    const page = await context.newPage();
    await page.goto('/changelog?lang=fr');
    await expect.poll(() => page.title()).toBe('Journal des modifications — Vantrel');
    const entries = await page.evaluate(() => history.length);
    await page.getByRole('button', { name: 'Langue' }).click();
    await page.getByRole('menuitemradio', { name: 'English' }).click();
    await expect.poll(() => new URL(page.url()).search).toBe('?lang=en');
    expect(await page.evaluate(() => history.length)).toBe(entries);
    await context.close();
  });

  it('folds navigation into More as the window narrows, in order, with docs as a group', async () => {
    const context = await stack.newContext();
    const page = await context.newPage();
    await page.goto('/repositories');
    const nav = page.getByRole('navigation', { name: 'Main navigation' });
    const shown = () => nav.evaluate((element) => [...element.children].map((child) => (child as HTMLElement).innerText.trim()).filter(Boolean));
    await page.setViewportSize({ width: 1400, height: 800 });
    await expect.poll(shown).toEqual(['Editor', 'My Space', 'Skills/Agent Hub', 'Download', 'Docs']);
    // Narrow step by step and record each distinct row.
    const rows: string[][] = [];
    for (let width = 1400; width >= 640; width -= 10) {
      await page.setViewportSize({ width, height: 800 });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const row = await shown();
      if (JSON.stringify(row) !== JSON.stringify(rows.at(-1))) rows.push(row);
    }
    const folded = rows.map((row) => ['Editor', 'My Space', 'Skills/Agent Hub', 'Download', 'Docs'].filter((label) => !row.includes(label)));
    const order = ['Download', 'Docs', 'Skills/Agent Hub', 'My Space', 'Editor'];
    for (const hidden of folded) expect([...hidden].sort()).toEqual(order.slice(0, hidden.length).sort());
    expect(folded.at(-1)!.length).toBeGreaterThan(1);
    // The hub is hidden and matches the path: "More" is drawn active and holds docs as a group.
    const more = nav.getByRole('button', { name: 'More' });
    expect(await more.getAttribute('data-active')).toBe('true');
    await more.click();
    const docsGroup = page.getByRole('group', { name: 'Docs' });
    expect(await docsGroup.getByRole('menuitem').count()).toBe(5);
    await context.close();
  });
});
