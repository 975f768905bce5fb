// The editor page's main road in the real shell, as a new user: set up the
// local library, write two documents in tabs, close the window right after
// scrolling, and find everything again after a restart.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';

import { clickButton, findElement, typeInto, waitForText } from './pageActions.mjs';
import { makeProfile, startShell } from './webdriver.mjs';

const PASSWORD = 'input[name="local-mode-password"]';
const CONFIRMATION = 'input[name="local-mode-password-confirmation"]';
const VISIBLE_PANE = '.vt-editor-pane';
const CONTROL = '\uE009';
const ENTER = '\uE007';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function openEditor(shell) {
  // The header's navigation when it offers the editor, else the router's own history. The
  // sign-in screen may still be moving to the home page: try again until the editor shows.
  for (let attempt = 0; ; attempt++) {
    await shell.execute(`
      const link = document.querySelector('a[href$="/editor"]');
      if (link) link.click();
      else { history.pushState(history.state, '', '/editor'); dispatchEvent(new PopStateEvent('popstate', { state: history.state })); }`);
    try {
      await shell.waitFor(`document.querySelector('${VISIBLE_PANE} .ProseMirror') !== null`, 5000);
      return;
    } catch (error) {
      if (attempt === 2) throw error;
    }
  }
}

async function typeDocument(shell, title, paragraphs) {
  await typeInto(shell, `${VISIBLE_PANE} input[placeholder="Document title"], ${VISIBLE_PANE} textarea[placeholder="Document title"]`, title);
  const body = await findElement(shell, `${VISIBLE_PANE} .ProseMirror`);
  await shell.command('POST', `/element/${body}/click`, {});
  await shell.command('POST', `/element/${body}/value`, { text: paragraphs.join(ENTER) });
}

const tabState = (shell) =>
  shell.execute(`
    const tabs = [...document.querySelectorAll('[data-vantrel-editor-tab]')];
    return { ids: tabs.map((tab) => tab.getAttribute('data-vantrel-editor-tab')), titles: tabs.map((tab) => tab.textContent),
      active: tabs.find((tab) => tab.getAttribute('aria-selected') === 'true')?.textContent ?? null };`);

describe('editor tabs across a restart', () => {
  const profile = makeProfile();
  profile.env.XDG_RUNTIME_DIR = join(profile.dir, 'runtime');
  mkdirSync(profile.env.XDG_RUNTIME_DIR, { mode: 0o700 });
  let shell;
  after(async () => {
    await shell?.close();
  });

  test('the same tabs, order, active tab, text and scroll position come back', async () => {
    shell = await startShell({ profile });
    await waitForText(shell, 'This password cannot be recovered.');
    await typeInto(shell, PASSWORD, 'eight888');
    await typeInto(shell, CONFIRMATION, 'eight888');
    await clickButton(shell, 'Set up local mode');
    await shell.waitFor('!document.body.innerText.includes("Sign in to continue")', 15000);
    await openEditor(shell);

    const first = Array.from({ length: 40 }, (_, n) => `First document, paragraph ${n + 1}, long enough to fill a line.`);
    await typeDocument(shell, 'First', first);
    await shell.command('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: CONTROL }, { type: 'keyDown', value: 'n' }, { type: 'keyUp', value: 'n' }, { type: 'keyUp', value: CONTROL }] }],
    });
    await shell.waitFor(`document.querySelectorAll('[data-vantrel-editor-tab]').length === 2`, 10000);
    await shell.waitFor(`document.querySelector('${VISIBLE_PANE} .ProseMirror') !== null`);
    await typeDocument(shell, 'Second', ['Second document.']);
    await shell.execute(`document.querySelector('[data-vantrel-editor-tab]').click();`);
    await shell.waitFor(`document.querySelector('${VISIBLE_PANE} input, ${VISIBLE_PANE} textarea')?.value === 'First'`);
    const before = await tabState(shell);
    assert.deepEqual(before.titles, ['First', 'Second']);
    assert.equal(before.active, 'First');

    // Once the tab set is saved (600 ms after the last change), scroll and close at once.
    await sleep(1500);
    const scrolled = await shell.execute(`
      const scroller = document.querySelector('${VISIBLE_PANE} .vt-editor-scroll');
      scroller.dispatchEvent(new WheelEvent('wheel', { deltaY: -100 }));
      scroller.scrollTop = Math.round((scroller.scrollHeight - scroller.clientHeight) / 2);
      scroller.dispatchEvent(new Event('scroll'));
      return scroller.scrollTop;`);
    assert.ok(scrolled > 200, `scrolled to ${scrolled}`);
    // The window's close as the shell runs it: the page's close hook, then the window goes.
    await shell.executeAsync('const done = arguments[0]; window.__VANTREL_WINDOW_CLOSING__().then(() => done(true));');
    await shell.command('DELETE', '/window');
    await shell.close({ keepProfile: true });

    shell = await startShell({ profile });
    await waitForText(shell, 'Unlock local library', 15000);
    await typeInto(shell, PASSWORD, 'eight888');
    await clickButton(shell, 'Unlock local library');
    await shell.waitFor('!document.body.innerText.includes("Unlock local library")', 15000);
    await openEditor(shell);
    await shell.waitFor(`document.querySelectorAll('[data-vantrel-editor-tab]').length === 2`, 10000);
    const afterRestart = await tabState(shell);
    assert.deepEqual(afterRestart, before);
    await shell.waitFor(`document.querySelector('${VISIBLE_PANE} .ProseMirror')?.innerText.includes('paragraph 40')`);
    const scrollTop = `document.querySelector('${VISIBLE_PANE} .vt-editor-scroll').scrollTop`;
    await shell.waitFor(`Math.abs(${scrollTop} - ${scrolled}) <= 1`, 5000).catch(async (error) => {
      const seen = await shell.execute(`return [${scrollTop}, Object.keys(localStorage).filter((key) => key.includes('scroll')).map((key) => key + '=' + localStorage.getItem(key))];`);
      throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
    });
  });
});
