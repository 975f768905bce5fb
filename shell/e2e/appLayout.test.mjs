// The application frame in the real shell: the native menu's enabled items as
// the screen changes, its frame actions, and real X key events reaching the
// page before the menu's accelerators.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';

import { desktopSession, startDevService } from './devservice.mjs';
import { forcedSync, inLibrary } from './library.mjs';
import { click, clickButton, findElement, goTo, typeInto, waitForText } from './pageActions.mjs';
import { giveOwnRuntimeDir, makeProfile, startShell } from './webdriver.mjs';
import { pressKeys, RECORD_MENU_ACTIONS } from './xKeys.mjs';

const PASSWORD = 'input[name="local-mode-password"]';
const CONFIRMATION = 'input[name="local-mode-password-confirmation"]';

// The page's menu actions; the bar also holds the window's own items.
const PAGE_ACTIONS = new Set([
  'new-document', 'save-document', 'close-document', 'export-markdown', 'export-html', 'export-docx', 'export-pdf',
  'export-media', 'share-document', 'quick-open', 'find-in-document', 'replace-in-document', 'search-all-documents',
  'previous-document', 'next-document', 'toggle-documents-panel', 'toggle-outline-panel', 'ai-optimize',
  'version-history', 'open-documentation', 'show-keyboard-shortcuts', 'check-updates',
]);

async function enabledItems(shell) {
  const menu = await shell.executeAsync('const done = arguments[0]; window.__VANTREL_TEST_MENU__.describe().then(done);');
  return Object.entries(menu.items)
    .filter(([, item]) => item.enabled)
    .map(([id]) => id.replace(/^vantrel\./, ''))
    .filter((id) => PAGE_ACTIONS.has(id))
    .sort();
}

async function waitForEnabled(shell, expected) {
  const want = [...expected].sort();
  let last = [];
  for (let tries = 0; tries < 100; tries += 1) {
    last = await enabledItems(shell);
    if (JSON.stringify(last) === JSON.stringify(want)) return;
    await sleep(50);
  }
  assert.deepEqual(last, want);
}

async function chooseFromUserMenu(shell, entry) {
  await shell.waitFor('document.querySelector(\'button[aria-label="Account menu"]\') !== null', 15000);
  await click(shell, 'button[aria-label="Account menu"]');
  await clickButton(shell, entry);
}

describe('application frame in the shell', () => {
  let shell;
  let profile;
  let service;
  before(async () => {
    service = await startDevService();
    profile = makeProfile();
    profile.env.VANTREL_SERVICE_ORIGIN = service.url;
    profile.env.VANTREL_TEST_OPENER_LOG = join(profile.dir, 'opened.txt');
    giveOwnRuntimeDir(profile);
    shell = await startShell({ profile });
  });
  after(async () => {
    await shell?.close();
    await service?.close();
  });

  test('the menu enables what the screen offers, and its frame actions wait for open dialogs', async () => {
    await waitForText(shell, 'Sign in to continue');
    const signedOut = ['check-updates', 'open-documentation', 'show-keyboard-shortcuts'];
    await waitForEnabled(shell, signedOut);

    // "Keyboard Shortcuts…" opens the help; the documentation item waits while it is open.
    await shell.execute('window.__VANTREL_TEST_MENU__.activate("vantrel.show-keyboard-shortcuts");');
    await waitForText(shell, 'Search, navigate, and edit documents without leaving the keyboard.');
    await shell.execute('window.__VANTREL_TEST_MENU__.activate("vantrel.open-documentation");');
    await sleep(300);
    assert.equal(new URL(await shell.url()).pathname, '/');
    await click(shell, '[role=dialog] button[aria-label="Close"]');
    await shell.waitFor('!document.querySelector("[role=dialog]")');
    await shell.execute('window.__VANTREL_TEST_MENU__.activate("vantrel.open-documentation");');
    await shell.waitFor('location.pathname === "/docs"');

    // The local library, on the editor: editor items without the online ones, and no update checks.
    await shell.execute('history.back();');
    await shell.waitFor('location.pathname === "/"');
    await typeInto(shell, PASSWORD, 'eight888');
    await typeInto(shell, CONFIRMATION, 'eight888');
    await clickButton(shell, 'Set up local mode');
    await shell.waitFor('!document.body.innerText.includes("Sign in to continue")', 15000);
    // An empty library's editor makes a first document at once and moves on to it.
    await click(shell, 'nav a[href="/editor"]');
    await shell.waitFor('location.pathname.startsWith("/editor")');
    const editorItems = [
      'new-document', 'save-document', 'close-document', 'export-markdown', 'export-html', 'export-docx', 'export-pdf',
      'export-media', 'find-in-document', 'replace-in-document', 'previous-document', 'next-document',
      'toggle-documents-panel', 'toggle-outline-panel',
    ];
    await waitForEnabled(shell, ['open-documentation', 'show-keyboard-shortcuts', 'quick-open', 'search-all-documents', ...editorItems]);
    // Local mode offers no page that needs the network.
    assert.equal(await shell.execute('return document.querySelector("nav[aria-label=\'Main navigation\']").innerText.includes("Docs");'), false);
  });

  test('real keys: the page answers first, an unprevented key fires its item once, and edit keys fire none', async () => {
    await shell.execute(RECORD_MENU_ACTIONS);
    await shell.execute(`
      window.__keyPolicy = 'prevent';
      window.addEventListener('keydown', (event) => {
        if (!(event.ctrlKey && event.shiftKey && event.key.toLowerCase() === 'f')) return;
        if (window.__keyPolicy === 'prevent') event.preventDefault();
        else event.stopPropagation();
      }, true);`);

    pressKeys('ctrl+shift+f');
    await sleep(600);
    assert.deepEqual(await shell.execute('return window.__menuActions;'), []);

    await shell.execute("window.__keyPolicy = 'stop';");
    pressKeys('ctrl+shift+f');
    await shell.waitFor('window.__menuActions.length > 0', 5000);
    await sleep(400);
    assert.deepEqual(await shell.execute('return window.__menuActions;'), ['search-all-documents']);
    // The action reached the page, which opened full-text search; put it aside.
    await shell.waitFor('document.querySelector("[role=dialog]")?.getAttribute("aria-label") === "Search all documents"');
    pressKeys('Escape');
    await shell.waitFor('!document.querySelector("[role=dialog]")');

    await shell.execute(`
      window.__menuActions.length = 0;
      const field = document.body.appendChild(document.createElement('input'));
      field.id = 'undo-probe';
      field.focus();`);
    pressKeys('a', 'b', 'c');
    await shell.waitFor('document.getElementById("undo-probe").value === "abc"');
    pressKeys('ctrl+z');
    await shell.waitFor('document.getElementById("undo-probe").value !== "abc"');
    await sleep(300);
    assert.deepEqual(await shell.execute('return window.__menuActions;'), []);
  });

  test('the local library offers no version history and asks the service for none', async () => {
    await shell.waitFor('document.querySelector(".vt-editor-pane .ProseMirror") !== null', 10000);
    assert.equal(await shell.execute('return document.querySelector(".vt-history-button");'), null);
    await shell.execute('window.__VANTREL_TEST_MENU__.activate("vantrel.version-history");');
    await sleep(500);
    assert.equal(await shell.execute('return document.querySelector("[role=dialog]");'), null);
    assert.deepEqual(service.requests.filter((r) => r.path.includes('/versions')), []);
  });

  test('Use a Vantrel account leaves the local library and opens the sign-in address in the browser', async () => {
    await goTo(shell, '/');
    await chooseFromUserMenu(shell, 'Use a Vantrel account');
    await shell.waitFor('localStorage.getItem("vantrel:desktop-local-mode-selected") === null', 10000);
    await waitForText(shell, 'Sign in to continue');
    const log = profile.env.VANTREL_TEST_OPENER_LOG;
    for (let waited = 0; !existsSync(log); waited += 50) {
      assert.ok(waited < 10000, 'the browser was never asked to open a page');
      await sleep(50);
    }
    const opened = readFileSync(log, 'utf8').trim().split('\n');
    assert.equal(opened.length, 1);
    assert.ok(opened[0].startsWith(`${service.url}/desktop/authorize?`), opened[0]);
  });
});

const DB = 'sqlite:vantrel-offline.db';

describe('leaving an account from the user menu in the shell', () => {
  let service;
  before(async () => {
    service = await startDevService();
  });
  after(async () => {
    await service?.close();
  });

  async function signedInShell(username, dialogAnswers) {
    const profile = makeProfile();
    profile.env.VANTREL_SERVICE_ORIGIN = service.url;
    giveOwnRuntimeDir(profile);
    if (dialogAnswers) profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify(dialogAnswers);
    const signedIn = await desktopSession(service, username);
    mkdirSync(profile.env.VANTREL_SECRET_STORE_DIR, { recursive: true, mode: 0o700 });
    writeFileSync(join(profile.env.VANTREL_SECRET_STORE_DIR, 'session'), JSON.stringify(signedIn), { mode: 0o600 });
    const shell = await startShell({ profile });
    await shell.invoke('plugin:sql|load', { db: DB });
    return { shell, signedIn };
  }

  async function addDocument(shell, account, docId, syncState) {
    const inserted = await shell.invoke('plugin:sql|execute', {
      db: DB,
      query: 'INSERT INTO offline_documents (account_id, doc_id, title, local_revision, base_revision, sync_state) VALUES ($1, $2, $3, 1, 1, $4)',
      values: [account, docId, docId, syncState],
    });
    assert.equal(inserted.ok, true, inserted.error);
  }

  const accountRows = async (shell) =>
    (await shell.invoke('plugin:sql|select', { db: DB, query: 'SELECT account_id, doc_id FROM offline_documents ORDER BY 1, 2', values: [] })).value.rows;

  test('Log out removes the session and the account rows, keeps the local library, and shows Log in at once', async () => {
    const { shell, signedIn } = await signedInShell('dora');
    try {
      await addDocument(shell, signedIn.accountId, 'd1', 'clean');
      await addDocument(shell, 'local:v1', 'd1', 'clean');
      await chooseFromUserMenu(shell, 'Log out');
      await shell.waitFor('[...document.querySelectorAll("header a")].some((a) => a.textContent === "Log in")', 10000);

      assert.deepEqual(await shell.invoke('desktop_session_get'), { ok: true, value: null });
      assert.deepEqual(await accountRows(shell), [['local:v1', 'd1']]);
      assert.equal(service.desktop.userForAccessToken(signedIn.accessToken), undefined);
      await waitForText(shell, 'Sign in to continue');
    } finally {
      await shell.close();
    }
  });

  test('unsynced work asks first: Cancel keeps everything, Ok on Switch to local mode ends in the locked library', async () => {
    const { shell, signedIn } = await signedInShell('erin', ['Cancel', 'Ok']);
    try {
      await addDocument(shell, signedIn.accountId, 'a', 'create');
      await addDocument(shell, signedIn.accountId, 'b', 'create');
      await addDocument(shell, signedIn.accountId, 'c', 'conflict');
      // The header's sync status opens the conflict dialog once a summary tells it of the conflict, which a
      // check of the service may do at any moment: tell it now and put the dialog aside before using the menu.
      await inLibrary(shell, 'window.dispatchEvent(new CustomEvent(lib.sync.desktopSyncEventName(), { detail: await lib.sync.desktopSyncSummary() }));');
      await shell.waitFor('[...document.querySelectorAll("[role=dialog] h2")].some((h) => h.textContent === "Resolve sync conflicts")', 10000);
      await clickButton(shell, 'Resolve later');
      await chooseFromUserMenu(shell, 'Log out');
      await sleep(800);
      assert.equal((await shell.invoke('desktop_session_get')).value?.accountId, signedIn.accountId);
      assert.equal((await accountRows(shell)).length, 3);

      await chooseFromUserMenu(shell, 'Switch to local mode');
      await shell.waitFor('localStorage.getItem("vantrel:desktop-local-mode-selected") === "1"', 10000);
      assert.deepEqual(await shell.invoke('desktop_session_get'), { ok: true, value: null });
      assert.deepEqual(await accountRows(shell), []);
      await waitForText(shell, 'Set up local mode');
    } finally {
      await shell.close();
    }
  });

  test('a refused save stops the sign-out; a logout whose clean-up fails still signs out, shows its error and leaves local mode unselected', async () => {
    const { shell, signedIn } = await signedInShell('fay', ['Ok']);
    try {
      const docId = (await inLibrary(shell, 'return (await lib.store.desktopCreateDocument({ title: "Kept", content: "kept" })).document;')).docId;
      await forcedSync(shell);
      await goTo(shell, `/editor/${docId}`);
      await shell.waitFor('document.querySelector(".vt-editor-pane .ProseMirror")?.innerText.trim() === "kept"', 15000);
      // While the typed text waits for its save, another writer moves the stored row on, so that save is refused.
      // (Moved on before the typing, the row could reach the clean editor through a synchronisation first.)
      const body = await findElement(shell, '.vt-editor-pane .ProseMirror');
      await shell.command('POST', `/element/${body}/click`, {});
      await shell.command('POST', `/element/${body}/value`, { text: ' and typed' });
      const bumped = await shell.invoke('plugin:sql|execute', { db: DB, query: "UPDATE offline_documents SET local_revision = local_revision + 1, sync_state = 'update' WHERE doc_id = $1", values: [docId] });
      assert.equal(bumped.ok, true, bumped.error);
      await waitForText(shell, 'This document changed elsewhere');
      await clickButton(shell, 'Close');

      await chooseFromUserMenu(shell, 'Log out');
      await waitForText(shell, 'The current edits could not be saved locally, so logout was cancelled.');
      assert.equal((await shell.invoke('desktop_session_get')).value?.accountId, signedIn.accountId);
      assert.deepEqual((await accountRows(shell)).map(([account]) => account), [signedIn.accountId]);

      // Settled through the editor's conflict dialog, the edits are saved; then the store refuses the sign-out's clean-up.
      await shell.execute('document.querySelector(".vt-resolve-conflict").click();');
      await clickButton(shell, 'Save merged draft');
      await shell.waitFor('document.querySelector("[role=dialog]") === null', 10000);
      // Nothing is left to save, but the store cannot say what is unsynced: the sign-out stops the same way.
      const renameFolders = (from, to) => shell.invoke('plugin:sql|execute', { db: DB, query: `ALTER TABLE ${from} RENAME TO ${to}`, values: [] });
      const aside = await renameFolders('offline_folders', 'offline_folders_aside');
      assert.equal(aside.ok, true, aside.error);
      await clickButton(shell, 'Dismiss');
      assert.equal(await shell.execute('return document.body.innerText.includes("could not be saved locally");'), false);
      await chooseFromUserMenu(shell, 'Log out');
      await waitForText(shell, 'The current edits could not be saved locally, so logout was cancelled.');
      assert.equal((await shell.invoke('desktop_session_get')).value?.accountId, signedIn.accountId);
      assert.deepEqual((await accountRows(shell)).map(([account]) => account), [signedIn.accountId]);
      const back = await renameFolders('offline_folders_aside', 'offline_folders');
      assert.equal(back.ok, true, back.error);
      const refusal = await shell.invoke('plugin:sql|execute', {
        db: DB,
        query: "CREATE TRIGGER refuse_clean_up BEFORE DELETE ON offline_documents BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
        values: [],
      });
      assert.equal(refusal.ok, true, refusal.error);
      await chooseFromUserMenu(shell, 'Switch to local mode');
      await shell.waitFor('[...document.querySelectorAll("[role=alert]")].some((a) => a.textContent.includes("The request failed. Please try again."))', 10000);
      assert.deepEqual(await shell.invoke('desktop_session_get'), { ok: true, value: null });
      assert.equal(service.desktop.userForAccessToken(signedIn.accessToken), undefined);
      assert.equal(await shell.execute('return localStorage.getItem("vantrel:desktop-local-mode-selected");'), null);
      await shell.waitFor('[...document.querySelectorAll("header a")].some((a) => a.textContent === "Log in")', 10000);
    } finally {
      await shell.close();
    }
  });
});
