// The store's main operations on better-sqlite3; the shell end-to-end suite
// runs the same scenarios through the shell's SQL plug-in.
import { it } from 'vitest';
import { ACCOUNT, useStore } from './harness';
import { runStoreScenario, STORE_SCENARIOS } from './storeScenarios';

it.each(STORE_SCENARIOS.map((scenario) => [scenario.name, scenario] as const))('%s', async (_name, scenario) => {
  await runStoreScenario(scenario, useStore(), ACCOUNT);
});
