// The offline store against the real shell: the store's code runs here in
// Node (loaded through Vite, as the page's TypeScript) and every statement it
// makes goes through the shell's SQL plug-in in the page, on the shell's own
// SQLite. The scenarios are the ones the page tests run on better-sqlite3, so
// a difference between the two engines fails here.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { pageModuleLoader } from './pageModules.mjs';
import { startShell } from './webdriver.mjs';

describe('the offline store through the shell SQL plug-in', () => {
  let vite;
  let shell;
  let db;
  let scenarios;
  let store;
  before(async () => {
    vite = await pageModuleLoader();
    scenarios = await vite.ssrLoadModule('/tests/library/storeScenarios.ts');
    store = await vite.ssrLoadModule('/src/library/offline/store.ts');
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

  // The shell refuses a whole call whose JSON holds half a surrogate pair;
  // the store must still save the rest of the text.
  test('saves text holding half a surrogate pair, with U+FFFD in its place', async () => {
    const halfPair = {
      name: 'half a surrogate pair',
      async run() {
        const { document } = await store.desktopCreateDocument({ title: 'Cut \uD83E' });
        await store.desktopUpdateDocument(document.docId, { title: 'Cut', content: 'fox \uD83E\uDD8A, half \uDD8A', expectedRevision: 1 });
        const { document: read } = await store.desktopGetDocument(document.docId);
        assert.deepEqual([read.title, read.content, read.revision], ['Cut', 'fox \uD83E\uDD8A, half \uFFFD', 2]);
      },
    };
    await scenarios.runStoreScenario(halfPair, db, 'shell-account-half-pair');
  });
});
