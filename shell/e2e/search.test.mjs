// The header's document search in the real shell, driven by real X keys:
// the page takes Ctrl+P before the menu's accelerator, the menu's "Search All
// Documents…" opens full-text search, and a body word found in the offline
// store opens its document.

import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';

import { startDevService } from './devservice.mjs';
import { inLibrary, signedInProfile, startSignedIn } from './library.mjs';
import { pressKeys, RECORD_MENU_ACTIONS, typeKeys } from './xKeys.mjs';

const dialogLabel = 'document.querySelector("[role=dialog]")?.getAttribute("aria-label")';

describe('document search in the shell', () => {
  let service;
  let shell;
  before(async () => {
    service = await startDevService();
    const { profile } = await signedInProfile(service, 'finder');
    shell = await startSignedIn(profile);
  });
  after(async () => {
    await shell?.close();
    await service?.close();
  });

  test('Ctrl+P opens quick open and no menu action; the menu opens full-text search; a body word opens its document', async () => {
    const harbour = await inLibrary(
      shell,
      `await lib.store.desktopCreateDocument({ title: 'Shopping', content: 'milk and bread' });
       const { document } = await lib.store.desktopCreateDocument({ title: 'Harbour log', content: 'The gulls circled the quay at noon.' });
       return document.docId;`,
    );
    await shell.waitFor('document.querySelector("header button[title^=\'Search\']") !== null', 15000);
    await shell.execute(RECORD_MENU_ACTIONS);

    pressKeys('ctrl+p');
    await shell.waitFor(`${dialogLabel} === "Quick open document"`);
    await shell.waitFor('[...document.querySelectorAll("[role=option]")].some((row) => row.textContent.includes("Harbour log"))');
    await sleep(400);
    assert.deepEqual(await shell.execute('return window.__menuActions;'), []);
    pressKeys('Escape');
    await shell.waitFor('!document.querySelector("[role=dialog]")');

    await shell.execute('window.__VANTREL_TEST_MENU__.activate("vantrel.search-all-documents");');
    await shell.waitFor(`${dialogLabel} === "Search all documents"`);
    typeKeys('GULLS');
    await shell.waitFor('document.querySelectorAll("[role=option]").length === 1 && document.querySelector("[role=option] mark")?.textContent === "gulls"', 5000);
    pressKeys('Return');
    await shell.waitFor(`location.pathname === "/editor/${harbour}"`);
    assert.equal(await shell.execute('return document.querySelector("[role=dialog]") === null;'), true);
  });
});
