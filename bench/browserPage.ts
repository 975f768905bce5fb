// Builds a benchmark's page script with the page's own sources and runs it in
// Debian's Chromium (CHROMIUM_PATH overrides), the engine that stands in for
// the application's web view.
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { BrowserType, Page } from 'playwright-core';
import type { build as viteBuild } from 'vite';

/** Playwright's chromium and vite's build, imported by the benchmark itself: imported here, vite-node would bundle them instead of loading them. */
export interface BenchTools {
  chromium: BrowserType;
  build: typeof viteBuild;
}

/** `entry` is built as an IIFE under `globalName`; `use` runs with a blank page that has loaded it. */
export async function withBenchPage<T>(
  { chromium, build }: BenchTools,
  entry: string,
  globalName: string,
  use: (page: Page) => Promise<T>,
): Promise<T> {
  const outDir = mkdtempSync(join(tmpdir(), 'vantrel-bench-'));
  try {
    await build({
      configFile: false,
      logLevel: 'warn',
      root: resolve(import.meta.dirname, '../spa'),
      build: {
        outDir,
        emptyOutDir: true,
        minify: true,
        lib: { entry, name: globalName, formats: ['iife'], fileName: () => 'bench.js' },
      },
    });
    const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
    try {
      const page = await browser.newPage();
      await page.setContent('<!doctype html><html><body></body></html>');
      await page.addScriptTag({ path: join(outDir, 'bench.js') });
      return await use(page);
    } finally {
      await browser.close();
    }
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

/** The stylesheets a page build emitted next to its script, so layout and paint cost what they do in the application. */
export async function addBuiltStyles(page: Page, outDir: string): Promise<void> {
  for (const name of readdirSync(outDir).filter((file) => file.endsWith('.css'))) await page.addStyleTag({ path: join(outDir, name) });
}

/**
 * Puts `html` into the page at a loopback address without a server: the page is then a secure
 * context, as the application always is, so interfaces that only exist there (the editor picks
 * its engine-specific layout by one) are present.
 */
export async function setSecureContent(page: Page, html: string): Promise<void> {
  await page.route('http://localhost/', (route) => route.fulfill({ contentType: 'text/html', body: html }));
  await page.goto('http://localhost/');
}
