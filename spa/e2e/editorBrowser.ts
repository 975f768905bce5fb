import type { Browser, Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './support/browser';

const SPA_ROOT = fileURLToPath(new URL('..', import.meta.url));

export interface EditorBrowser {
  browser: Browser;
  server: ViteDevServer;
  baseUrl: string;
  close: () => Promise<void>;
}

/** The page's dev server on a loopback port (the harness is not part of the build) and Debian's Chromium. */
export async function startEditorBrowser(): Promise<EditorBrowser> {
  const server = await createServer({
    root: SPA_ROOT,
    configFile: `${SPA_ROOT}/vite.config.ts`,
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
    logLevel: 'error',
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === 'string') throw new Error('dev server has no port');
  const chromium = await launchChromium();
  return {
    browser: chromium.browser,
    server,
    baseUrl: `http://127.0.0.1:${address.port}`,
    close: async () => {
      await chromium.close();
      await server.close();
    },
  };
}

export async function openHarness(env: EditorBrowser, query = ''): Promise<Page> {
  const page = await env.browser.newPage({ viewport: { width: 900, height: 1400 } });
  await page.goto(`${env.baseUrl}/e2e/editorHarness.html${query}`);
  await page.waitForFunction(() => Boolean(window.harnessEditor));
  return page;
}

/** Another harness page of the dev server, once its first tree row or editor is up. */
export async function openHarnessPage(env: EditorBrowser, path: string, viewport = { width: 1200, height: 900 }): Promise<Page> {
  const page = await env.browser.newPage({ viewport });
  await page.goto(`${env.baseUrl}${path}`);
  return page;
}
