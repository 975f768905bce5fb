// The library in the real shell: a fresh start's sign-in screen, a document
// made from a template in the local library, and its way through the trash to
// a permanent deletion confirmed in the native message box (dialog test answers).

import assert from 'node:assert/strict';


import { after, before, describe, test } from 'node:test';

import { clickButton, typeInto, waitForText } from './pageActions.mjs';
import { giveOwnRuntimeDir, makeProfile, startShell } from './webdriver.mjs';

describe('library pages in the shell', () => {
  let shell;
  before(async () => {
    const profile = makeProfile();
    giveOwnRuntimeDir(profile);
    profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify(['Ok']);
    shell = await startShell({ profile });
  });
  after(async () => {
    await shell?.close();
  });

  const followLink = async (href) => {
    await shell.waitFor(`document.querySelector('a[href="${href}"]') !== null`);
    await shell.execute(`document.querySelector('a[href="${href}"]').click();`);
  };
  const sql = async (method, query, values) => {
    const db = (await shell.invoke('plugin:sql|load', { db: 'sqlite:vantrel-offline.db' })).value;
    const answer = await shell.invoke(`plugin:sql|${method}`, { db, query, values });
    assert.equal(answer.ok, true, answer.error);
    return answer.value;
  };
  const trash = (docId) => sql('execute', "UPDATE offline_documents SET sync_state = 'trash' WHERE doc_id = $1", [docId]);

  test('template document from home, restored from the trash, then deleted for good', async () => {
    await waitForText(shell, 'Sign in to continue');
    assert.match(await shell.url(), /^vantrel-app:\/\/localhost\/$/);

    await typeInto(shell, 'input[name="local-mode-password"]', 'library password');
    await typeInto(shell, 'input[name="local-mode-password-confirmation"]', 'library password');
    await clickButton(shell, 'Set up local mode');
    await waitForText(shell, 'Welcome back, Local mode', 15000);
    await waitForText(shell, 'Start your first document');

    const title = `Meeting Notes · ${new Date().toLocaleDateString('en-US', { year: 'numeric', month: 'long', day: 'numeric' })}`;
    await clickButton(shell, 'New document');
    await waitForText(shell, 'Create from a template');
    await shell.execute(`[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.startsWith('Meeting notes')).click();`);
    await shell.waitFor('/^\\/editor\\/[0-9a-f-]{36}$/.test(location.pathname)', 15000);
    const docId = (await shell.url()).split('/').pop();
    await waitForText(shell, 'Meeting topic', 15000);

    await followLink('/');
    await waitForText(shell, 'Continue writing');
    await waitForText(shell, title);

    await trash(docId);
    await followLink('/documents');
    await followLink('/trash');
    await waitForText(shell, 'Documents in the local trash are never deleted automatically.');
    await clickButton(shell, 'Restore');
    await waitForText(shell, 'Trash is empty.');
    await followLink('/documents');
    await waitForText(shell, title);

    await trash(docId);
    await followLink('/trash');
    await waitForText(shell, title);
    await clickButton(shell, 'Delete permanently');
    await waitForText(shell, 'Trash is empty.');
    assert.deepEqual(await sql('select', 'SELECT COUNT(*) AS n FROM offline_documents WHERE doc_id = $1', [docId]), { columns: ['n'], rows: [[0]] });
  });
});
