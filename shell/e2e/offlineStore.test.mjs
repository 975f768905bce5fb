// The offline store against the real shell: the store's code runs here in
// Node (loaded through Vite, as the page's TypeScript) and every statement it
// makes goes through the shell's SQL plug-in in the page, on the shell's own
// SQLite. The scenarios are the ones the page tests run on better-sqlite3, so
// a difference between the two engines fails here.

import { after, before, describe, test } from 'node:test';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { startShell } from './webdriver.mjs';

const spaDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../spa');
const { createServer } = await import(pathToFileURL(join(spaDir, 'node_modules/vite/dist/node/index.js')).href);

describe('the offline store through the shell SQL plug-in', () => {
  let vite;
  let shell;
  let db;
  let scenarios;
  before(async () => {
    vite = await createServer({
      root: spaDir,
      configFile: false,
      logLevel: 'error',
      appType: 'custom',
      server: { middlewareMode: true, hmr: false, watch: null },
      optimizeDeps: { noDiscovery: true, include: [] },
    });
    scenarios = await vite.ssrLoadModule('/tests/library/storeScenarios.ts');
    const { useShellStore } = await vite.ssrLoadModule('/tests/library/shellStore.ts');
    shell = await startShell({ timeouts: { script: 60000 } });
    db = await useShellStore(shell);
  });
  after(async () => {
    await shell?.close();
    await vite?.close();
  });

  // Names are only known once Vite has loaded the scenarios, so one test runs
  // them all and reports each by name through subtests.
  test('main operations give the same results as on better-sqlite3', async (t) => {
    for (const [index, scenario] of scenarios.STORE_SCENARIOS.entries()) {
      await t.test(scenario.name, () => scenarios.runStoreScenario(scenario, db, `shell-account-${index}`));
    }
  });
});
