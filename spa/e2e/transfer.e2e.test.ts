// Import archives and images in Chromium with the real module workers and
// canvas encoders.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarnessPage, startEditorBrowser, type EditorBrowser } from './editorBrowser';

const MiB = 1024 * 1024;
let env: EditorBrowser;

beforeAll(async () => {
  env = await startEditorBrowser();
});
afterAll(() => env?.close());

async function harnessPage(): Promise<Page> {
  const page = await openHarnessPage(env, '/e2e/transferHarness.html');
  await page.waitForFunction(() => Boolean(window.transferHarness));
  return page;
}

describe('imported images in Chromium', () => {
  it('turns a 12 MB PNG into a WebP within 10 MiB in the image worker', async () => {
    const page = await harnessPage();
    const size = await page.evaluate(() => window.transferHarness.makeImage(3500, 2300, 'image/png'));
    expect(size).toBeGreaterThan(12_000_000);
    const prepared = await page.evaluate(() => window.transferHarness.prepare());
    expect(prepared).toMatchObject({ name: 'photo.webp', type: 'image/webp' });
    expect((prepared as { size: number }).size).toBeLessThanOrEqual(10 * MiB);
    expect(await page.evaluate(() => window.transferHarness.counts.workers)).toEqual(['importImage.worker']);
    await page.close();
  });

  it('refuses a 200-byte PNG declaring 60,000 x 60,000 pixels without decoding it', async () => {
    const page = await harnessPage();
    await page.evaluate(() => window.transferHarness.makeBomb(60_000, 60_000));
    expect(await page.evaluate(() => window.transferHarness.prepare())).toEqual({ error: 'image_too_large:bomb.png' });
    expect(await page.evaluate(() => window.transferHarness.counts)).toEqual({ workers: [], bitmaps: 0 });
    await page.close();
  });

  it('falls back to the page thread when the image worker fails', async () => {
    const page = await harnessPage();
    await page.evaluate(() => window.transferHarness.makeImage(3500, 2300, 'image/png'));
    await page.evaluate(() => window.transferHarness.breakImageWorker());
    const prepared = await page.evaluate(() => window.transferHarness.prepare());
    expect(prepared).toMatchObject({ name: 'photo.webp', type: 'image/webp' });
    const counts = await page.evaluate(() => window.transferHarness.counts);
    expect(counts.workers).toEqual(['broken']);
    expect(counts.bitmaps).toBe(1);
    await page.close();
  });
});

describe('import archives in Chromium', () => {
  it('unzips an archive in the archive worker', async () => {
    const page = await harnessPage();
    await page.evaluate(() => window.transferHarness.makeArchive(5));
    const read = await page.evaluate(() => window.transferHarness.readArchive());
    expect(read.entries).toBe(205);
    expect(await page.evaluate(() => window.transferHarness.counts.workers)).toEqual(['importArchive.worker']);
    await page.close();
  });
});
