// Loads the page's TypeScript modules into Node through Vite, so a test can
// run the page's own code (the offline store, local mode) against the shell.

import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const spaDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../spa');

/** A Vite server in middleware mode; load modules with `ssrLoadModule('/src/...')`, then `close()`. */
export async function pageModuleLoader() {
  const { createServer } = await import(pathToFileURL(join(spaDir, 'node_modules/vite/dist/node/index.js')).href);
  return createServer({
    root: spaDir,
    configFile: false,
    logLevel: 'error',
    appType: 'custom',
    // No file watching and no live-reload socket (it would take a fixed port).
    server: { middlewareMode: true, hmr: false, ws: false, watch: null },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
}
