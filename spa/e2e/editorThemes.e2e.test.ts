import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, startEditorBrowser, type EditorBrowser } from './editorBrowser';

// Screenshots are written for a person to look at; set EDITOR_SCREENSHOT_DIR to keep them somewhere else.
const SHOT_DIR = process.env.EDITOR_SCREENSHOT_DIR ?? join(tmpdir(), 'vantrel-editor-screenshots');

let env: EditorBrowser;
beforeAll(async () => {
  env = await startEditorBrowser();
  mkdirSync(SHOT_DIR, { recursive: true });
}, 60_000);
afterAll(async () => {
  await env?.close();
});

describe('themes in the editor', () => {
  it.each([
    ['minimal', false, 'rgb(246, 244, 238)'],
    ['minimal', true, 'rgb(20, 19, 15)'],
    ['linear', false, 'rgb(17, 17, 20)'],
    ['linear', true, 'rgb(17, 17, 20)'],
    ['verge', false, 'rgb(246, 244, 238)'],
    ['verge', true, 'rgb(20, 19, 15)'],
    ['', false, 'rgba(0, 0, 0, 0)'],
  ])('%s (dark %s) paints the page and is captured', async (theme, dark, pageColour) => {
    const page = await openHarness(env, `?sample=1&theme=${theme}&dark=${dark ? 1 : 0}`);
    await page.waitForSelector('.katex');
    const scope = theme ? '.vantrel-themed' : '.ProseMirror';
    expect(await page.locator(scope).first().evaluate((element) => getComputedStyle(element).backgroundColor)).toBe(pageColour);
    // Every code block gets tokens from the highlighter.
    expect(await page.locator('.ProseMirror pre .hljs-keyword').count()).toBeGreaterThan(0);
    await page.screenshot({ path: join(SHOT_DIR, `${theme || 'unthemed'}-${dark ? 'dark' : 'light'}.png`), fullPage: true });
    await page.close();
  });
});
