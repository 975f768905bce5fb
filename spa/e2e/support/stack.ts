import type { BrowserContext } from 'playwright-core';
import { startDevService, type DevService } from '../../../devservice/src/server';
import { launchChromium, type LaunchedBrowser } from './browser';
import { ensureBuiltPage, startPageServer, type PageServer } from './pageServer';

export interface Stack {
  service: DevService;
  pages: PageServer;
  chromium: LaunchedBrowser;
  /** A fresh browser context in English, as a first-time visitor. */
  newContext(): Promise<BrowserContext>;
  close(): Promise<void>;
}

/** The built page behind a loopback server, the stand-in service and a browser. */
export async function startStack(): Promise<Stack> {
  ensureBuiltPage();
  const service = await startDevService();
  const pages = await startPageServer(service.url);
  const chromium = await launchChromium();
  return {
    service,
    pages,
    chromium,
    newContext: () => chromium.browser.newContext({ baseURL: pages.url, locale: 'en-US' }),
    async close() {
      await chromium.close();
      await pages.close();
      await service.close();
    },
  };
}
