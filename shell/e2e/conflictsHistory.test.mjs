// Conflicts and version history in the real shell, signed in to the stand-in
// service: the conflict dialog after a sync finds the service copy changed
// under local edits (merged, or the cloud copy taken), and a restore of an
// older version after several local saves went out in one push.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startDevService } from './devservice.mjs';
import { VISIBLE_PANE } from './editorActions.mjs';
import { clickButton, findElement, goTo, typeInto } from './pageActions.mjs';
import { forcedSync, inLibrary, signedInProfile, startSignedIn } from './library.mjs';

const USER = 'merger';
const DB = 'sqlite:vantrel-offline.db';
const BODY = `${VISIBLE_PANE} .ProseMirror`;

describe('conflicts and version history in the shell', () => {
  let service;
  let shell;
  let owner;
  before(async () => {
    service = await startDevService();
    const { profile } = await signedInProfile(service, USER);
    shell = await startSignedIn(profile);
    owner = service.store.findUserByLogin(USER).id;
  });
  after(async () => {
    await shell?.close();
    await service?.close();
  });

  const serviceCopy = (docId) => service.store.library.getDocument(owner, docId);
  const changeOnService = (docId, content) => {
    const row = serviceCopy(docId);
    service.store.library.updateDocument(owner, docId, { ...row, content }, row.revision);
  };
  const storedRow = async (docId) => {
    const answer = await shell.invoke('plugin:sql|select', {
      db: DB,
      query: 'SELECT content, sync_state, local_revision, base_revision FROM offline_documents WHERE doc_id = $1',
      values: [docId],
    });
    assert.equal(answer.ok, true, answer.error);
    const [content, syncState, localRevision, baseRevision] = answer.value.rows[0];
    return { content, syncState, localRevision, baseRevision };
  };
  const writesOf = (docId, since) => service.requests.slice(since).filter((r) => r.method !== 'GET' && r.path.includes(docId));

  /** A document made here and pushed, then opened in the editor. */
  async function openSyncedDocument(title, content) {
    const docId = await inLibrary(shell, 'const { document } = await lib.store.desktopCreateDocument({ title: args[0], content: args[1] }); return document.docId;', [title, content]);
    await forcedSync(shell);
    assert.equal(serviceCopy(docId).content, content);
    await goTo(shell, `/editor/${docId}`);
    await shell.waitFor(`document.querySelector(${JSON.stringify(BODY)})?.innerText.trim() === ${JSON.stringify(content)}`, 15000);
    return docId;
  }

  /** Replaces the editor's text by typing over all of it, and waits until autosave stored it. */
  async function typeBody(docId, text) {
    await shell.execute(
      `const body = document.querySelector(arguments[0]);
       body.focus();
       const range = document.createRange();
       range.selectNodeContents(body);
       getSelection().removeAllRanges();
       getSelection().addRange(range);`,
      [BODY],
    );
    const body = await findElement(shell, BODY);
    await shell.command('POST', `/element/${body}/value`, { text });
    await shell.waitFor(`document.querySelector(${JSON.stringify(BODY)}).innerText.trim() === ${JSON.stringify(text)}`);
    for (let tries = 0; (await storedRow(docId)).content !== text; tries++) {
      if (tries > 100) throw new Error(`autosave never stored ${text}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  const dialogText = (label) => shell.execute(`return document.querySelector('[role=dialog] textarea[aria-label="${label}"]')?.value ?? null;`);

  /** Local edits meet a changed service copy: the sync finds the conflict and the dialog opens by itself. */
  async function conflictBetween(docId, local, remote) {
    changeOnService(docId, remote);
    await typeBody(docId, local);
    assert.equal((await forcedSync(shell)).conflicts, 1);
    await shell.waitFor('document.querySelector("[role=dialog] textarea[aria-label=\'Latest cloud version\']") !== null', 10000);
    assert.equal(await dialogText('Latest cloud version'), remote);
    assert.equal(await dialogText('Local draft (editable)'), local);
    // The header counts the conflict but leaves the document the editor shows to the editor's own dialog.
    await shell.waitFor('document.querySelector(\'button[aria-label="1 conflicts need attention"]\') !== null', 10000);
    assert.equal(
      await shell.execute('return [...document.querySelectorAll("[role=dialog] h2")].some((h) => h.textContent === "Resolve sync conflicts");'),
      false,
    );
  }

  test('a merged draft saved in the conflict dialog reaches the service with the next push', async () => {
    const docId = await openSyncedDocument('Merge me', 'first line');
    await conflictBetween(docId, 'first line, edited here', 'first line, edited elsewhere');

    const merged = 'first line, edited here and elsewhere';
    await typeInto(shell, '[role=dialog] textarea[aria-label="Local draft (editable)"]', merged);
    await clickButton(shell, 'Save merged draft');
    await shell.waitFor('document.querySelector("[role=dialog]") === null', 10000);
    await shell.waitFor(`document.querySelector(${JSON.stringify(BODY)})?.innerText.trim() === ${JSON.stringify(merged)}`, 10000);

    const summary = await forcedSync(shell);
    assert.deepEqual([summary.state, summary.conflicts, summary.pending], ['idle', 0, 0]);
    assert.equal(serviceCopy(docId).content, merged);
    assert.equal((await storedRow(docId)).syncState, 'clean');
  });

  test('the cloud version taken in the conflict dialog shows the service text and pushes nothing', async () => {
    const docId = await openSyncedDocument('Take theirs', 'their base');
    await conflictBetween(docId, 'my words', 'their words');

    await clickButton(shell, 'Use cloud version');
    await shell.waitFor('document.querySelector("[role=dialog]") === null', 10000);
    await shell.waitFor(`document.querySelector(${JSON.stringify(BODY)})?.innerText.trim() === "their words"`, 10000);
    const row = await storedRow(docId);
    assert.deepEqual([row.content, row.syncState, row.baseRevision], ['their words', 'clean', serviceCopy(docId).revision]);

    const since = service.requests.length;
    assert.equal((await forcedSync(shell)).conflicts, 0);
    assert.deepEqual(writesOf(docId, since), []);
    assert.equal(serviceCopy(docId).content, 'their words');
  });

  test('after several local saves went out in one push, an older version restores without a conflict', async () => {
    const docId = await openSyncedDocument('Restore me', 'version one');
    await typeBody(docId, 'version two');
    await forcedSync(shell);
    const older = serviceCopy(docId).revision;
    await typeBody(docId, 'version three');
    await typeBody(docId, 'version four');
    const since = service.requests.length;
    await forcedSync(shell);
    assert.equal(writesOf(docId, since).length, 1, 'both local saves went out in one request');
    const pushed = await storedRow(docId);
    assert.equal(serviceCopy(docId).content, 'version four');
    assert.ok(pushed.localRevision > pushed.baseRevision, `local ${pushed.localRevision} is ahead of the service's ${pushed.baseRevision}`);

    await clickButton(shell, 'History');
    const olderVersion = `[...document.querySelectorAll("[role=dialog] ul[aria-label='Version history'] button")].find((b) => b.textContent.startsWith("#${older} "))`;
    await shell.waitFor(`${olderVersion} !== undefined`, 30000);
    await shell.execute(`${olderVersion}.click();`);
    await shell.waitFor(`${olderVersion}.getAttribute("aria-pressed") === "true"`, 10000);
    await clickButton(shell, 'Restore this version');
    await shell.waitFor('document.querySelector("[role=dialog]") === null', 10000);
    await shell.waitFor(`document.querySelector(${JSON.stringify(BODY)})?.innerText.trim() === "version two"`, 10000);

    const restoredOnService = serviceCopy(docId);
    assert.equal(restoredOnService.content, 'version two');
    const restored = await storedRow(docId);
    assert.deepEqual([restored.content, restored.baseRevision, restored.syncState], ['version two', restoredOnService.revision, 'clean']);

    await typeBody(docId, 'version five');
    const summary = await forcedSync(shell);
    assert.deepEqual([summary.state, summary.conflicts, summary.pending], ['idle', 0, 0]);
    assert.equal(serviceCopy(docId).content, 'version five');
  });
});
