// The editor page's main road in the real shell, as a new user: set up the
// local library, write two documents in tabs, close the window right after
// scrolling, and find everything again after a restart.

import assert from 'node:assert/strict';


import { after, describe, test } from 'node:test';

import { VISIBLE_PANE, closeWindow, openEditor, chooseBlankDocument, pressControl, setUpLocalLibrary, typeDocument, unlockLocalLibrary } from './editorActions.mjs';
import { giveOwnRuntimeDir, makeProfile, startShell } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const readScrollTop = (shell) => shell.execute(`return document.querySelector('${VISIBLE_PANE} .vt-editor-scroll').scrollTop;`);
// The visible pane's place: its offset, and the block at the top edge with how far into it the edge lies.
const PLACE = `(() => {
  const scroller = document.querySelector('${VISIBLE_PANE} .vt-editor-scroll');
  const edge = scroller.getBoundingClientRect().top + scroller.clientTop;
  const block = [...scroller.querySelectorAll('.ProseMirror > *')].filter((element) => element.getBoundingClientRect().top <= edge).pop();
  return { scrollTop: scroller.scrollTop, text: block?.textContent ?? null, offset: block ? edge - block.getBoundingClientRect().top : null };
})()`;

const tabState = (shell) =>
  shell.execute(`
    const tabs = [...document.querySelectorAll('[data-vantrel-editor-tab]')];
    return { ids: tabs.map((tab) => tab.getAttribute('data-vantrel-editor-tab')), titles: tabs.map((tab) => tab.textContent),
      active: tabs.find((tab) => tab.getAttribute('aria-selected') === 'true')?.textContent ?? null };`);

describe('editor tabs across a restart', () => {
  const profile = makeProfile();
  giveOwnRuntimeDir(profile);
  let shell;
  after(async () => {
    await shell?.close();
  });

  test('the same tabs, order, active tab, text and scroll position come back', async () => {
    shell = await startShell({ profile });
    await setUpLocalLibrary(shell, 'eight888');
    await openEditor(shell);

    const first = Array.from({ length: 40 }, (_, n) => `First document, paragraph ${n + 1}, long enough to fill a line.`);
    await typeDocument(shell, 'First', first);
    const typedAt = await readScrollTop(shell);
    await pressControl(shell, 'n');
    await chooseBlankDocument(shell);
    await shell.waitFor(`document.querySelectorAll('[data-vantrel-editor-tab]').length === 2`, 10000);
    await shell.waitFor(`document.querySelector('${VISIBLE_PANE} .ProseMirror') !== null`);
    await typeDocument(shell, 'Second', ['Second document.']);
    await shell.execute(`document.querySelector('[data-vantrel-editor-tab]').click();`);
    await shell.waitFor(`document.querySelector('${VISIBLE_PANE} input, ${VISIBLE_PANE} textarea')?.value === 'First'`);
    // The hidden pane kept its place.
    await shell.waitFor(`Math.abs(document.querySelector('${VISIBLE_PANE} .vt-editor-scroll').scrollTop - ${typedAt}) <= 1`, 5000);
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
      return ${PLACE};`);
    assert.ok(scrolled.scrollTop > 200, `scrolled to ${scrolled.scrollTop}`);
    assert.ok(scrolled.text, 'a block at the top edge');
    await closeWindow(shell);
    await shell.close({ keepProfile: true });

    shell = await startShell({ profile });
    await unlockLocalLibrary(shell, 'eight888');
    await openEditor(shell);
    await shell.waitFor(`document.querySelectorAll('[data-vantrel-editor-tab]').length === 2`, 10000);
    const afterRestart = await tabState(shell);
    assert.deepEqual(afterRestart, before);
    await shell.waitFor(`document.querySelector('${VISIBLE_PANE} .ProseMirror')?.textContent.includes('paragraph 40')`);
    // Blocks out of view may be laid out at estimated heights: the same text at the top edge counts as the same place.
    const samePlace = `((place) => Math.abs(place.scrollTop - ${scrolled.scrollTop}) <= 1 ||
      (place.text === ${JSON.stringify(scrolled.text)} && Math.abs(place.offset - ${scrolled.offset}) <= 1))(${PLACE})`;
    await shell.waitFor(samePlace, 5000).catch(async (error) => {
      const seen = await shell.execute(`return [${PLACE}, Object.keys(localStorage).filter((key) => key.includes('scroll')).map((key) => key + '=' + localStorage.getItem(key))];`);
      throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
    });
  });
});
