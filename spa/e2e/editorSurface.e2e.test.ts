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

async function freshEditor(): Promise<Page> {
  const page = await openHarness(env);
  await page.click('.ProseMirror');
  return page;
}

describe('typing in the editor', () => {
  it.each([
    ['## ', 'Heading', 'h2', '## Heading'],
    ['- [ ] ', 'buy milk', 'ul[data-type="taskList"] li', '- [ ] buy milk'],
  ])('typing %j makes the block', async (prefix, text, selector, markdown) => {
    const page = await freshEditor();
    await page.keyboard.type(prefix + text);
    expect(await page.locator(`.ProseMirror ${selector}`).first().textContent()).toContain(text);
    expect(await page.evaluate(() => window.harnessMarkdown!())).toBe(markdown);
    await page.close();
  });

  it('typing $x^2$ makes inline math rendered by KaTeX', async () => {
    const page = await freshEditor();
    await page.keyboard.type('Area $x^2$ ok');
    const math = page.locator('.ProseMirror [data-type="inline-math"]');
    await expect.poll(() => math.count()).toBe(1);
    expect(await math.getAttribute('data-latex')).toBe('x^2');
    expect(await math.locator('.katex').count()).toBe(1);
    expect(await page.evaluate(() => window.harnessMarkdown!())).toBe('Area $x^2$ ok');
    await page.close();
  });

  it('a price typed with dollars stays text', async () => {
    const page = await freshEditor();
    await page.keyboard.type('I paid $5 and $6 today');
    expect(await page.locator('.ProseMirror [data-type="inline-math"]').count()).toBe(0);
    await page.close();
  });
});

describe('pasting HTML', () => {
  it('a pasted table with script attributes runs no script', async () => {
    const page = await freshEditor();
    await page.evaluate(() => {
      (window as unknown as { pwned: string[] }).pwned = [];
      const html =
        '<table>\n  <tr>\n    <th onmouseover="window.pwned.push(\'th\')">Name</th>\n  </tr>\n  <tr>\n' +
        '    <td><img src="x:broken" onerror="window.pwned.push(\'img\')">Cell</td>\n  </tr>\n</table>';
      const data = new DataTransfer();
      data.setData('text/html', html);
      data.setData('text/plain', 'Name Cell');
      document.querySelector('.ProseMirror')!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await page.waitForTimeout(300);
    expect(await page.locator('.ProseMirror table').count()).toBe(1);
    expect(await page.locator('.ProseMirror td').first().textContent()).toContain('Cell');
    await page.hover('.ProseMirror th');
    expect(await page.evaluate(() => (window as unknown as { pwned: string[] }).pwned)).toEqual([]);
    expect(await page.locator('.ProseMirror [onerror], .ProseMirror [onmouseover]').count()).toBe(0);
    await page.close();
  });
});

describe('rendering math in exported HTML', () => {
  it('renders formulas without running anything in the HTML', async () => {
    const page = await openHarness(env);
    const html = await page.evaluate(() => {
      (window as unknown as { pwned: string[] }).pwned = [];
      return window.harnessRenderMath!(
        '<p><img src="x:broken" onerror="window.pwned.push(1)"><span data-type="inline-math" data-latex="a^2"></span></p>',
      );
    });
    await page.waitForTimeout(300);
    expect(html).toContain('class="katex"');
    expect(await page.evaluate(() => (window as unknown as { pwned: string[] }).pwned)).toEqual([]);
    await page.close();
  });
});
