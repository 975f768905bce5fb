import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, startEditorBrowser, type EditorBrowser } from './editorBrowser';

let env: EditorBrowser;
beforeAll(async () => {
  env = await startEditorBrowser();
}, 60_000);
afterAll(async () => {
  await env?.close();
});

const TABLE = '| a | b |\n| --- | --- |\n| c | d |';

async function editorWith(body: string, viewport?: { width: number; height: number }): Promise<Page> {
  const page = await openHarness(env, `?body=${encodeURIComponent(body)}`);
  if (viewport) await page.setViewportSize(viewport);
  return page;
}

const markdown = (page: Page) => page.evaluate(() => window.harnessMarkdown!());

async function paste(page: Page, html: string, text: string): Promise<void> {
  await page.evaluate(
    ([pastedHtml, pastedText]) => {
      const data = new DataTransfer();
      data.setData('text/html', pastedHtml);
      data.setData('text/plain', pastedText);
      document.querySelector('.ProseMirror')!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    [html, text],
  );
}

describe('pasting tables in Chromium', () => {
  it.each([
    ['cells with script attributes', '<table><tr><td onclick="window.pwned.push(1)" onmouseover="window.pwned.push(2)">x</td><td>y</td></tr></table>', 'x\ty'],
    ['cells with an image that runs code on error', '<table><tr><td onclick="window.pwned.push(3)"><img src=x onerror="window.pwned.push(4)">x</td><td>y</td></tr></table>', 'x\ty'],
  ])('a table with %s runs nothing', async (_name, html, text) => {
    const page = await editorWith(TABLE);
    await page.evaluate(() => ((window as unknown as { pwned: number[] }).pwned = []));
    await page.click('.ProseMirror td >> nth=0');
    await paste(page, html, text);
    await page.waitForTimeout(300);
    for (const cell of await page.locator('.ProseMirror td, .ProseMirror th').all()) {
      await cell.hover();
      await cell.click();
    }
    expect(await page.evaluate(() => (window as unknown as { pwned: number[] }).pwned)).toEqual([]);
    expect(await page.locator('.ProseMirror [onclick], .ProseMirror [onerror], .ProseMirror [onmouseover]').count()).toBe(0);
    await page.close();
  });

  it('fills the table from a spreadsheet block at the cursor cell', async () => {
    const page = await editorWith(TABLE);
    await page.click('.ProseMirror td >> nth=1');
    await paste(page, '', '1\t2\n3\t4\n5\t6');
    expect(await markdown(page)).toBe('| a | b |  |\n| --- | --- | --- |\n| c | 1 | 2 |\n|  | 3 | 4 |\n|  | 5 | 6 |');
    await page.close();
  });
});

/** Drags the right border of the first header cell by dx and answers the body afterwards. */
async function dragFirstColumn(page: Page, dx: number): Promise<string> {
  const cell = (await page.locator('.ProseMirror th').first().boundingBox())!;
  const y = cell.y + cell.height / 2;
  const x = cell.x + cell.width - 2;
  await page.mouse.move(x - 20, y);
  await page.mouse.move(x, y);
  await page.waitForSelector('.ProseMirror .column-resize-handle');
  // The handle is drawn on the cell's right border, as tall as the cell.
  const handle = (await page.locator('.ProseMirror .column-resize-handle').first().boundingBox())!;
  expect(Math.abs(handle.x + handle.width / 2 - (cell.x + cell.width))).toBeLessThan(2);
  expect(Math.abs(handle.height - cell.height)).toBeLessThan(2);
  await page.mouse.down();
  for (let step = 1; step <= 10; step++) await page.mouse.move(x + (dx * step) / 10, y);
  await page.mouse.up();
  return markdown(page);
}

describe('column widths', () => {
  it('a column dragged to 300 px is stored at its index and reloads the same', async () => {
    const page = await editorWith(TABLE);
    const start = (await page.locator('.ProseMirror th').first().boundingBox())!.width;
    const body = await dragFirstColumn(page, 300 - start);
    expect(body).toBe(`<!-- vantrel-table-widths: 300, -->\n${TABLE}`);
    await page.evaluate((text) => window.harnessSetMarkdown!(text), body);
    expect(await markdown(page)).toBe(body);
    expect(Math.round((await page.locator('.ProseMirror th').first().boundingBox())!.width)).toBe(300);
    await page.close();
  });

  it.each([
    ['past 2000 px stops at 2000', 2600, 2000],
    ['below 96 px stops at 96', -600, 96],
  ])('a drag %s', async (_name, dx, width) => {
    const page = await editorWith(TABLE, { width: 3000, height: 900 });
    expect(await dragFirstColumn(page, dx)).toBe(`<!-- vantrel-table-widths: ${width}, -->\n${TABLE}`);
    await page.close();
  });
});

describe('selecting and editing cells with the mouse and keys', () => {
  it('dragging across cells selects the rectangle; a click places the cursor', async () => {
    const page = await editorWith('| a | b | c |\n| --- | --- | --- |\n| d | e | f |\n| g | h | i |');
    const from = (await page.locator('.ProseMirror th').nth(0).boundingBox())!;
    const to = (await page.locator('.ProseMirror td').nth(4).boundingBox())!;
    await page.mouse.move(from.x + 10, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + 30, from.y + from.height / 2);
    await page.mouse.move(to.x + 10, to.y + to.height / 2, { steps: 5 });
    await page.mouse.up();
    expect(await page.locator('.ProseMirror .selectedCell').count()).toBe(6);
    await page.keyboard.press('Backspace');
    expect(await markdown(page)).toBe('|  |  | c |\n| --- | --- | --- |\n|  |  | f |\n|  |  | i |');
    await page.mouse.click(to.x + 10, to.y + to.height / 2);
    expect(await page.locator('.ProseMirror .selectedCell').count()).toBe(0);
    await page.close();
  });

  it('the floating toolbar resizes the table after asking, and Tab in the last cell adds a row', async () => {
    const page = await editorWith(TABLE);
    await page.click('.ProseMirror td >> nth=1');
    await page.keyboard.press('Tab');
    expect(await page.locator('.ProseMirror tr').count()).toBe(3);
    await page.evaluate(() => (window.harnessConfirmAnswer = false));
    await page.click('.vt-table-toolbar [aria-label="Resize table"]');
    await page.click('[role="dialog"] [aria-label="1 × 1"]');
    expect(await page.locator('.ProseMirror tr').count()).toBe(3);
    await page.evaluate(() => (window.harnessConfirmAnswer = true));
    await page.click('[role="dialog"] [aria-label="1 × 1"]');
    await expect.poll(() => markdown(page)).toBe('| a |\n| --- |');
    await page.close();
  });
});

describe('floating table toolbar', () => {
  it('its handles select a column and add a row, keeping the editor focused', async () => {
    const page = await editorWith(TABLE);
    await page.click('.ProseMirror td >> nth=0');
    await page.click('.vt-table-handle[aria-label="Select current column"]');
    expect(await page.locator('.ProseMirror .selectedCell').count()).toBe(2);
    expect(await page.locator('.vt-table-toolbar [aria-label="Clear selected cells"]').count()).toBe(1);
    await page.click('.vt-table-toolbar [aria-label="Clear selected cells"]');
    expect(await markdown(page)).toBe('|  | b |\n| --- | --- |\n|  | d |');
    await page.click('.ProseMirror td >> nth=1');
    await page.click('.vt-table-handle[aria-label="Add row below"]');
    expect(await page.locator('.ProseMirror tr').count()).toBe(3);
    expect(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror'))).toBe(true);
    await page.close();
  });
});

describe('table menu', () => {
  it('a right click in a cell opens "Table actions" there instead of the system menu', async () => {
    const page = await editorWith(TABLE + '\n\nafter');
    await page.click('.ProseMirror td >> nth=1', { button: 'right' });
    const menu = page.getByRole('menu', { name: 'Table actions' });
    expect(await menu.isVisible()).toBe(true);
    expect(await menu.getByRole('menuitem', { name: 'Set header row' }).isDisabled()).toBe(true);
    await menu.getByRole('menuitem', { name: 'Delete current row' }).click();
    expect(await markdown(page)).toBe('| a | b |\n| --- | --- |\n\nafter');
    await page.click('.ProseMirror p >> nth=-1', { button: 'right' });
    expect(await page.getByRole('menu').count()).toBe(0);
    await page.close();
  });
});

describe('find bar in Chromium', () => {
  it('Control+F opens the bar with the selected word and highlights matches', async () => {
    const page = await editorWith('one two one\n\nthree one');
    await page.dblclick('.ProseMirror p >> nth=0', { position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+f');
    const field = page.getByLabel('Find in this document…');
    expect(await field.inputValue()).toBe('one');
    expect(await page.getByTestId('find-counter').textContent()).toBe('1 / 3');
    expect(await page.locator('.ProseMirror .vt-page-search-match').count()).toBe(3);
    await page.keyboard.press('Enter');
    expect(await page.getByTestId('find-counter').textContent()).toBe('2 / 3');
    expect(await page.locator('.ProseMirror .vt-page-search-current').getAttribute('data-page-search-index')).toBe('1');
    await page.keyboard.press('Escape');
    expect(await page.locator('.ProseMirror .vt-page-search-match').count()).toBe(0);
    await page.close();
  });

  it('draws highlights around what is seen, and follows scrolling and the current match', async () => {
    const page = await editorWith(Array.from({ length: 400 }, (_, i) => `line ${i} with a word`).join('\n\n'));
    await page.click('.ProseMirror p >> nth=0');
    await page.keyboard.press('Control+f');
    await page.getByLabel('Find in this document…').fill('word');
    expect(await page.getByTestId('find-counter').textContent()).toBe('1 / 400');
    const drawn = () =>
      page.evaluate(() => Array.from(document.querySelectorAll<HTMLElement>('.ProseMirror [data-page-search-index]'), (element) => Number(element.dataset.pageSearchIndex)));
    const top = await drawn();
    expect(top[0]).toBe(0);
    expect(top.length).toBeGreaterThan(10);
    expect(top.length).toBeLessThan(200);
    // Scrolled to the end, the highlights there are drawn and those at the top let go, but the current one.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.waitForFunction(() => document.querySelector('.ProseMirror [data-page-search-index="399"]') !== null);
    const bottom = await drawn();
    expect(bottom).toContain(0);
    expect(bottom).not.toContain(1);
    // The previous match from the first wraps to the last, which is drawn and current.
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.waitForFunction(() => document.querySelector('.ProseMirror [data-page-search-index="399"]') === null);
    await page.keyboard.press('Shift+Enter');
    expect(await page.getByTestId('find-counter').textContent()).toBe('400 / 400');
    expect(await page.locator('.ProseMirror .vt-page-search-current').getAttribute('data-page-search-index')).toBe('399');
    await page.close();
  });
});
