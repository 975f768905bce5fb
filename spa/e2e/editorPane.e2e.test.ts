import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startStack, type Stack } from './support/stack';

let stack: Stack;
let userCount = 0;

beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.close());

/** A fresh account signed in through the service, with one document. */
async function signedInWithDocument(content: string): Promise<{ context: BrowserContext; docId: string; username: string }> {
  userCount += 1;
  const username = `writer${userCount}`;
  stack.service.store.createUser({ username, email: `${username}@example.test`, password: 'correct horse' });
  const context = await stack.newContext();
  const login = await context.request.post('/api/auth/login', { data: { username, password: 'correct horse' } });
  expect(login.status()).toBe(200);
  const created = await context.request.post('/api/documents', { data: { title: 'Notes', content } });
  const { document } = (await created.json()) as { document: { docId: string } };
  return { context, docId: document.docId, username };
}

async function openEditor(page: Page, docId: string) {
  await page.goto(`/editor/${docId}`);
  await page.locator('.ProseMirror').waitFor();
}

async function serviceDocument(context: BrowserContext, docId: string) {
  const answer = await context.request.get(`/api/documents/${docId}`);
  return ((await answer.json()) as { document: { content: string; revision: number } }).document;
}

/** Whether the element is drawn and inside the editor's visible scrolling area. */
function onScreen(locator: Locator) {
  return locator.evaluate((element) => {
    const rect = element.getBoundingClientRect();
    const area = document.querySelector('.vt-editor-scroll')!.getBoundingClientRect();
    return rect.height > 0 && rect.top >= area.top - 1 && rect.bottom <= area.bottom + 1;
  });
}

/** The block at the top edge of the scrolling area (its first `chars` characters) and how far into it the edge lies. */
function topBlockOf(page: Page, chars: number) {
  return page.evaluate((chars) => {
    const scroller = document.querySelector<HTMLElement>('.vt-editor-scroll')!;
    const edge = scroller.getBoundingClientRect().top + scroller.clientTop;
    const blocks = [...document.querySelectorAll('.ProseMirror > *')];
    // Placeholders in a run after its first box are not displayed and have no place on screen.
    const block = blocks.filter((element) => element.getClientRects().length > 0 && element.getBoundingClientRect().top <= edge).pop()!;
    return { text: block.textContent!.slice(0, chars), offset: edge - block.getBoundingClientRect().top };
  }, chars);
}

/** Waits until the same block is at the top edge again, to the pixel. */
async function expectTopBlock(page: Page, before: { text: string; offset: number }) {
  await expect
    .poll(async () => {
      const now = await topBlockOf(page, before.text.length);
      return now.text === before.text && Math.abs(now.offset - before.offset) <= 1 ? 'same place' : JSON.stringify(now);
    }, { timeout: 5000 })
    .toBe('same place');
}

const nextFrames = (page: Page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

describe('the editor pane in Chromium', () => {
  it('saves typing once, 800 ms after the last key', async () => {
    const { context, docId } = await signedInWithDocument('Start');
    const page = await context.newPage();
    const writes: number[] = [];
    page.on('request', (request) => {
      if (request.method() === 'PUT' && request.url().endsWith(`/api/documents/${docId}`)) writes.push(Date.now());
    });
    await openEditor(page, docId);
    await page.locator('.ProseMirror').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and more', { delay: 30 });
    await expect.poll(() => page.getByText('Saved', { exact: true }).isVisible()).toBe(true);
    expect(writes).toHaveLength(1);
    expect(await serviceDocument(context, docId)).toMatchObject({ content: 'Start and more', revision: 2 });
    await context.close();
  });

  it('keeps the text of a save refused because another client saved first, and restores it in "conflict"', async () => {
    const { context, docId } = await signedInWithDocument('Shared');
    const page = await context.newPage();
    await openEditor(page, docId);
    // Another client saves first.
    const other = await context.request.put(`/api/documents/${docId}`, {
      data: { title: 'Notes', content: 'Theirs', expectedRevision: 1 },
    });
    expect(other.status()).toBe(200);
    await page.locator('.ProseMirror').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' mine');
    await expect.poll(() => page.locator('.vt-save-conflict').textContent()).toBe('Resolve conflict');
    const draftKeys = await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('vantrel:conflict-draft:')));
    expect(draftKeys).toHaveLength(1);

    await page.reload();
    await page.locator('.ProseMirror').waitFor();
    expect(await page.locator('.ProseMirror').textContent()).toBe('Shared mine');
    expect(await page.locator('.vt-save-conflict').textContent()).toBe('Resolve conflict');
    expect((await serviceDocument(context, docId)).content).toBe('Theirs');
    await context.close();
  });

  it('signs the other tabs out when one tab signs out', async () => {
    const { context, docId } = await signedInWithDocument('Two tabs');
    const [first, second] = [await context.newPage(), await context.newPage()];
    await openEditor(first, docId);
    await openEditor(second, docId);
    const session = (await (await context.request.get('/api/auth/session')).json()) as { user: { authUserId: string } };
    // What the sign-out action does in the first tab: the service request, then a new revocation marker.
    await first.evaluate(async (account) => {
      await fetch('/api/auth/logout', { method: 'POST', credentials: 'include' });
      localStorage.setItem(`vantrel:conflict-draft-revocation:${encodeURIComponent(account)}`, 'ffffffffffffffffffffffffffffffff');
    }, session.user.authUserId);
    await expect.poll(() => second.getByText('Please sign in first').isVisible()).toBe(true);
    await context.close();
  });

  it('pastes HTML inertly: a data-URL image is stored, an outside one copied, and no handler in it runs', async () => {
    const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a5f1f5d10000000049454e44ae426082', 'hex');
    const outside = createServer((_request, response) => response.writeHead(200, { 'Content-Type': 'image/png' }).end(png));
    await new Promise<void>((done) => outside.listen(0, '127.0.0.1', done));
    const remote = `http://127.0.0.1:${(outside.address() as AddressInfo).port}/cat.png`;
    try {
      const { context, docId } = await signedInWithDocument('');
      const page = await context.newPage();
      await openEditor(page, docId);
      await page.locator('.ProseMirror').click();
      await page.evaluate(
        ([dataUrl, remoteUrl]) => {
          const data = new DataTransfer();
          data.setData('text/html', `<p>pasted</p><img src="${dataUrl}"><img src="${remoteUrl}"><img src=x onerror="window.__ran = true">`);
          document.querySelector('.ProseMirror')!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
        },
        [`data:image/png;base64,${png.toString('base64')}`, remote],
      );
      const sources = () => page.locator('.ProseMirror img').evaluateAll((images) => images.map((image) => image.getAttribute('src')));
      await expect.poll(async () => (await sources()).filter((src) => src?.includes('/u/')).length).toBe(2);
      expect(await page.evaluate(() => (window as { __ran?: boolean }).__ran ?? false)).toBe(false);
      await expect.poll(() => page.getByText('Saved', { exact: true }).isVisible()).toBe(true);
      const saved = (await serviceDocument(context, docId)).content;
      expect(saved).not.toContain('data:image');
      expect(saved).not.toContain(remote);
      await context.close();
    } finally {
      outside.close();
    }
  });

  it('reopens a long document on the same text after a reload, though blocks out of view start at estimated heights', async () => {
    // Blocks of very different heights, so estimates for blocks never shown are far from their real size.
    const blocks = Array.from({ length: 400 }, (_, n) =>
      n % 3 === 0 ? `## Heading ${n}` : `Block ${n} ${'with words that wrap over several lines '.repeat(n % 7 === 1 ? 12 : 1)}`,
    );
    const { context, docId } = await signedInWithDocument(blocks.join('\n\n'));
    const page = await context.newPage();
    await page.setViewportSize({ width: 1000, height: 700 });
    await openEditor(page, docId);
    // Only blocks near the view are drawn; the others are out of the page but for a box per run of them.
    expect(await page.locator('.ProseMirror > *').count()).toBeLessThan(200);
    await page.mouse.move(500, 400);
    for (let step = 0; step < 30; step++) {
      await page.mouse.wheel(0, 900);
      await page.waitForTimeout(20);
    }
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const before = await topBlockOf(page, 20);
    expect(before.text).toMatch(/^(Block|Heading) \d+/);
    // Stored 200 ms after the last scroll.
    await page.waitForTimeout(400);

    await page.reload();
    await page.locator('.ProseMirror').waitFor();
    await expectTopBlock(page, before);
    await context.close();
  });

  it('keeps the reader on the same text when a version from elsewhere lengthens blocks above the view', async () => {
    const blocks = Array.from({ length: 400 }, (_, n) => `Block ${String(n).padStart(3, '0')} ${'with words that wrap '.repeat(1 + (n % 4))}`);
    const { context, docId } = await signedInWithDocument(blocks.join('\n\n'));
    const page = await context.newPage();
    await page.setViewportSize({ width: 1000, height: 700 });
    await openEditor(page, docId);
    await page.mouse.move(500, 400);
    for (let step = 0; step < 20; step++) {
      await page.mouse.wheel(0, 900);
      await page.waitForTimeout(20);
    }
    await nextFrames(page);
    const before = await topBlockOf(page, 9);
    expect(before.text).toMatch(/^Block \d{3}$/);

    // Another client adds words to every fifth block: the document positions of the blocks below them move.
    const { revision } = await serviceDocument(context, docId);
    const longer = blocks.map((block, n) => (n % 5 === 0 ? `${block} and a few more words` : block)).join('\n\n');
    const saved = await context.request.put(`/api/documents/${docId}`, { data: { title: 'Notes', content: longer, expectedRevision: revision } });
    expect(saved.status()).toBe(200);
    // The document list is read again when the window shows.
    await page.evaluate(() => window.dispatchEvent(new Event('visibilitychange')));
    await page.locator('.vt-remote-notice').waitFor();
    await expectTopBlock(page, before);
    expect(await page.locator('.ProseMirror').textContent()).toContain('and a few more words');
    await context.close();
  });
});

describe('a long document drawn near the viewport only', () => {
  // 600 blocks: a heading every tenth, paragraphs of one to several lines, one far word.
  const blocks = Array.from({ length: 600 }, (_, n) =>
    n % 10 === 0 ? `## Heading ${n}` : `Block ${n} ${n === 533 ? 'zanzibar ' : ''}${'words that wrap over lines '.repeat(1 + (n % 5) * 3)}`.trim(),
  );
  const body = blocks.join('\n\n');

  async function openLongDocument() {
    const { context, docId } = await signedInWithDocument(body);
    const page = await context.newPage();
    await page.setViewportSize({ width: 1100, height: 700 });
    await openEditor(page, docId);
    await nextFrames(page);
    return { context, page, docId };
  }

  /** The index of the top-level block holding the caret. */
  const caretBlock = (page: Page) =>
    page.evaluate(() => {
      const { state } = (document.querySelector('.ProseMirror') as HTMLElement & { editor: { state: { selection: { $head: { index(depth: number): number } } } } }).editor;
      return state.selection.$head.index(0);
    });

  /** Whether the caret is drawn and on screen. */
  const caretShown = (page: Page) =>
    page.evaluate(() => {
      const selection = document.getSelection()!;
      const rect = selection.rangeCount > 0 ? selection.getRangeAt(0).getBoundingClientRect() : null;
      const area = document.querySelector('.vt-editor-scroll')!.getBoundingClientRect();
      return rect !== null && rect.height > 0 && rect.top >= area.top - 1 && rect.bottom <= area.bottom + 1;
    });

  it('shows the right text wherever it is scrolled, with few blocks drawn', async () => {
    const { context, page } = await openLongDocument();
    const scroller = page.locator('.vt-editor-scroll');
    const box = (await scroller.boundingBox())!;
    for (const share of [0.1, 0.35, 0.6, 0.85, 1, 0.5]) {
      await scroller.evaluate((element, at) => (element.scrollTop = (element.scrollHeight - element.clientHeight) * at), share);
      await nextFrames(page);
      // The middle of the viewport lies in a drawn block, and few blocks are drawn.
      const seen = await page.evaluate((middle) => {
        const children = [...document.querySelectorAll('.ProseMirror > *')];
        // Placeholders in a run after its first box are not displayed and have no place on screen.
        const block = children.filter((child) => child.getClientRects().length > 0 && child.getBoundingClientRect().top <= middle).pop();
        const drawn = children.filter((child) => !child.classList.contains('vt-block-placeholder')).length;
        const all = (document.querySelector('.ProseMirror') as HTMLElement & { editor: { state: { doc: { childCount: number } } } }).editor.state.doc.childCount;
        return { text: (block?.textContent ?? '').slice(0, 14), drawn, all, inPage: children.length };
      }, box.y + box.height / 2);
      expect(seen.text).toMatch(/^(Block|Heading) \d+/);
      expect(seen.all).toBe(600);
      expect(seen.drawn).toBeLessThan(200);
      expect(seen.inPage).toBeLessThan(300);
    }
    await context.close();
  });

  it('moves the caret across the edge of what is drawn: PageDown, arrows, Ctrl+End and Ctrl+Home, and types where it is', async () => {
    const { context, page } = await openLongDocument();
    await page.locator('.ProseMirror p').first().click();
    let previous = await caretBlock(page);
    for (let press = 0; press < 6; press++) {
      await page.keyboard.press('PageDown');
      await nextFrames(page);
      const now = await caretBlock(page);
      expect(now).toBeGreaterThan(previous);
      expect(await caretShown(page)).toBe(true);
      previous = now;
    }
    for (let press = 0; press < 40; press++) await page.keyboard.press('ArrowDown');
    await nextFrames(page);
    expect(await caretBlock(page)).toBeGreaterThan(previous);
    expect(await caretShown(page)).toBe(true);

    await page.keyboard.press('Control+End');
    await nextFrames(page);
    expect(await caretBlock(page)).toBe(599);
    expect(await caretShown(page)).toBe(true);
    await page.keyboard.type(' the end');
    await expect.poll(() => page.locator('.ProseMirror > p').last().textContent()).toMatch(/lines the end$/);
    for (let press = 0; press < 30; press++) await page.keyboard.press('ArrowUp');
    await nextFrames(page);
    expect(await caretBlock(page)).toBeLessThan(599);
    expect(await caretShown(page)).toBe(true);
    await page.keyboard.press('Control+Home');
    await nextFrames(page);
    expect(await caretBlock(page)).toBe(0);
    expect(await caretShown(page)).toBe(true);
    await page.keyboard.type('Start: ');
    await expect.poll(() => page.locator('.ProseMirror h2').first().textContent()).toMatch(/^Start: Heading 0/);
    await context.close();
  });

  it('scrolls to a far find match and to a far heading picked in the outline', async () => {
    const { context, page } = await openLongDocument();
    await page.locator('.ProseMirror').click();
    await page.keyboard.press('Control+f');
    await page.getByPlaceholder('Find in this document…').fill('zanzibar');
    await page.keyboard.press('Enter');
    // The find bar scrolls there smoothly, over tens of thousands of pixels.
    await expect.poll(() => onScreen(page.locator('.vt-page-search-current')), { timeout: 5000 }).toBe(true);
    expect(await page.locator('.vt-page-search-current').textContent()).toBe('zanzibar');
    await page.keyboard.press('Escape');

    await page.locator('.vt-outline-panel').getByRole('button', { name: 'Heading 470', exact: true }).click();
    const heading = page.locator('.ProseMirror h2', { hasText: /^Heading 470$/ });
    await expect.poll(() => onScreen(heading), { timeout: 5000 }).toBe(true);
    await expect
      .poll(() => heading.evaluate((element) => element.getBoundingClientRect().top - document.querySelector('.vt-editor-scroll')!.getBoundingClientRect().top))
      .toBeLessThan(60);
    await context.close();
  });

  it('selects all, copies the whole body and deletes it; and undo brings it back, in the editor and in the saved body', async () => {
    const { context, page, docId } = await openLongDocument();
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.locator('.ProseMirror p').first().click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+c');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    expect(copied).toContain('Block 599');
    expect(copied).toContain('zanzibar');
    await page.keyboard.press('Delete');
    await expect.poll(() => page.locator('.ProseMirror > *').count()).toBe(1);
    await expect.poll(async () => (await serviceDocument(context, docId)).content, { timeout: 5000 }).toBe('');
    await page.keyboard.press('Control+z');
    const blocks = () => page.evaluate(() => (document.querySelector('.ProseMirror') as HTMLElement & { editor: { state: { doc: { childCount: number } } } }).editor.state.doc.childCount);
    await expect.poll(blocks).toBe(600);
    // Drawn near the view again, the rest out of the page.
    await expect.poll(() => page.locator('.ProseMirror > *').count()).toBeLessThan(300);
    await expect
      .poll(async () => {
        const { content } = await serviceDocument(context, docId);
        return ['Heading 0', 'zanzibar', 'Heading 590', 'Block 599'].every((text) => content.includes(text));
      }, { timeout: 5000 })
      .toBe(true);
    await context.close();
  });
});
