// Autosave in the real shell, on the encrypted local library: typed text is
// written 800 ms after the last key, survives a killed process and a window
// closed inside the delay, and a refused save comes back as a sealed draft.
// The document is created and checked by the offline store running here in
// Node (loaded through Vite) on the shell's own SQLite, over the page's bridge.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { clickButton, typeInto, waitForText } from './pageActions.mjs';
import { pageModuleLoader } from './pageModules.mjs';
import { groupAlive, makeProfile, startShell } from './webdriver.mjs';

const PASSWORD = 'correct horse battery';
const PASSWORD_FIELD = 'input[name="local-mode-password"]';
const CONFIRMATION_FIELD = 'input[name="local-mode-password-confirmation"]';
const MARKER = 'quixoticzebra';
const sleep = (ms) => new Promise((settle) => setTimeout(settle, ms));

/** Every file under a directory that holds the text, as UTF-8 or UTF-16 (WebKit's storage). */
function filesHolding(dir, text) {
  const needles = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  const found = [];
  const walk = (path) => {
    for (const name of readdirSync(path)) {
      const full = join(path, name);
      const info = statSync(full);
      if (info.isDirectory()) walk(full);
      else if (info.isFile() && needles.some((needle) => readFileSync(full).includes(needle))) found.push(full);
    }
  };
  walk(dir);
  return found;
}

describe('autosave of the local library in the shell', () => {
  const profile = makeProfile();
  let vite;
  let store;
  let localMode;
  let useShellStore;
  let shell;
  let docId;

  before(async () => {
    vite = await pageModuleLoader();
    store = await vite.ssrLoadModule('/src/library/offline/store.ts');
    localMode = await vite.ssrLoadModule('/src/library/localMode/localMode.ts');
    ({ useShellStore } = await vite.ssrLoadModule('/tests/library/shellStore.ts'));
  });
  after(async () => {
    await shell?.close();
    await vite?.close();
    profile.remove();
  });

  /** Starts the shell on the test's profile and unlocks (or first sets up) the local library on its sign-in screen. */
  async function openShell({ setUp = false } = {}) {
    shell = await startShell({ profile, timeouts: { script: 30000 } });
    await useShellStore(shell);
    if (setUp) {
      await waitForText(shell, 'This password cannot be recovered.', 20000);
      await typeInto(shell, PASSWORD_FIELD, PASSWORD);
      await typeInto(shell, CONFIRMATION_FIELD, PASSWORD);
      await clickButton(shell, 'Set up local mode');
    } else {
      await waitForText(shell, 'Unlock local library', 20000);
      await shell.waitFor(`document.querySelector('${PASSWORD_FIELD}')?.disabled === false`);
      await typeInto(shell, PASSWORD_FIELD, PASSWORD);
      await clickButton(shell, 'Unlock local library');
    }
    await shell.waitFor('!document.body.innerText.includes("Sign in to continue")', 15000);
  }

  async function openDocument() {
    await shell.execute(`history.pushState(null, '', '/editor/' + arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [docId]);
    await shell.waitFor("document.querySelector('.ProseMirror') !== null", 15000);
  }

  /** Types at the end of the body through the web view's own key handling. */
  async function typeAtEnd(text) {
    await shell.execute(`
      const body = document.querySelector('.ProseMirror');
      body.focus();
      const range = document.createRange();
      range.selectNodeContents(body);
      range.collapse(false);
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);`);
    // Key actions go to the focused body without moving its caret.
    const keys = [...text].flatMap((key) => [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }]);
    await shell.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: keys }] });
  }

  const readDocument = async () => (await store.desktopGetDocument(docId)).document;
  const editorText = () => shell.execute("return document.querySelector('.ProseMirror').innerText.trim();");

  /** Kills the whole process group of the driver and the shell it started, as a crash would. */
  async function killShell() {
    const pgid = shell.driver.pid;
    process.kill(-pgid, 'SIGKILL');
    for (let waited = 0; groupAlive(pgid) && waited < 5000; waited += 50) await sleep(50);
    await shell.close({ keepProfile: true });
    shell = null;
  }

  /** Quits through the application menu, which closes the window; waits for the shell to end. */
  async function quitShell() {
    const pgid = shell.driver.pid;
    await shell.execute("window.__VANTREL_TEST_MENU__.press('CmdOrCtrl+Q'); return true;");
    // The driver stays up; the shell program itself must be gone.
    for (let waited = 0; waited < 10000; waited += 100) {
      const alive = await shell.execute('return true;').then(() => true, () => false);
      if (!alive) break;
      await sleep(100);
    }
    await shell.close({ keepProfile: true });
    for (let waited = 0; groupAlive(pgid) && waited < 5000; waited += 50) await sleep(50);
    shell = null;
  }

  test('writes once, 800 ms after the last key, at the loaded revision; the text survives a kill -9', async () => {
    await openShell({ setUp: true });
    await localMode.unlockDesktopLocalMode(PASSWORD);
    ({ document: { docId } } = await store.desktopCreateDocument({ title: 'Notes', content: 'Start' }));
    const loaded = await readDocument();
    await openDocument();
    await shell.waitFor("document.querySelector('.ProseMirror').innerText.includes('Start')");

    await typeAtEnd(' first');
    await sleep(400);
    assert.equal((await readDocument()).revision, loaded.revision, 'nothing is written while typing goes on');
    await typeAtEnd(' second');
    const lastKey = Date.now();
    let written = loaded;
    while (written.revision === loaded.revision && Date.now() - lastKey < 5000) {
      await sleep(25);
      written = await readDocument();
    }
    const delay = Date.now() - lastKey;
    assert.ok(delay >= 750, `written ${delay} ms after the last key`);
    assert.deepEqual([written.revision, written.content], [loaded.revision + 1, 'Start first second']);
    await waitForText(shell, 'Saved');
    await sleep(1200);
    assert.equal((await readDocument()).revision, loaded.revision + 1, 'one write only');

    await killShell();
    await openShell();
    await localMode.unlockDesktopLocalMode(PASSWORD);
    assert.equal((await readDocument()).content, 'Start first second');
  });

  test('closing the window inside the autosave delay still saves the text', async () => {
    await openDocument();
    await shell.waitFor("document.querySelector('.ProseMirror').innerText.includes('second')");
    await typeAtEnd(' closing');
    await quitShell();

    await openShell();
    assert.equal((await readDocument()).content, 'Start first second closing');
  });

  test('a save refused because another writer moved the row on leaves a sealed draft that opens in "conflict" after a restart', async () => {
    await openDocument();
    await shell.waitFor("document.querySelector('.ProseMirror').innerText.includes('closing')");
    const current = await readDocument();
    await store.desktopUpdateDocument(docId, { title: 'Notes', content: 'Theirs', expectedRevision: current.revision });
    await typeAtEnd(` ${MARKER}`);
    await waitForText(shell, 'Resolve conflict', 5000);
    const drafts = await shell.execute(
      "return Object.keys(localStorage).filter((key) => key.startsWith('vantrel:conflict-draft:')).map((key) => localStorage.getItem(key));",
    );
    assert.equal(drafts.length, 1);
    assert.match(drafts[0], /^vantrel-encrypted-v1:/);

    await quitShell();
    await openShell();
    await openDocument();
    await shell.waitFor(`document.querySelector('.ProseMirror').innerText.includes(${JSON.stringify(MARKER)})`, 10000);
    assert.equal(await editorText(), `Start first second closing ${MARKER}`);
    await waitForText(shell, 'Resolve conflict');
    assert.equal((await readDocument()).content, 'Theirs');

    await quitShell();
    assert.deepEqual(
      [...filesHolding(profile.env.VANTREL_DATA_DIR, MARKER), ...filesHolding(profile.env.VANTREL_CONFIG_DIR, MARKER)],
      [],
    );
  });
});
