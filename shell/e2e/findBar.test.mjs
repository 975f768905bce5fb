// The editor's find bar in the real shell, driven by real X key events: the page takes
// its shortcuts before the menu's accelerators, so a key opens the bar once and no menu
// action follows; the menu's own items arrive from clicks.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';

import { VISIBLE_PANE, openEditor, setUpLocalLibrary, typeDocument } from './editorActions.mjs';
import { giveOwnRuntimeDir, makeProfile, startShell } from './webdriver.mjs';

/** Real key events through the X server to the shell's focused window. */
function xdotool(...args) {
  const windows = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Vantrel'], { encoding: 'utf8' }).trim().split('\n');
  execFileSync('xdotool', ['windowfocus', '--sync', windows[0]]);
  execFileSync('xdotool', args);
}
const pressKeys = (...keys) => xdotool('key', '--clearmodifiers', ...keys);
const typeKeys = (text) => xdotool('type', '--delay', '20', text);

const QUERY = 'input[aria-label="Find in this document…"]';
const REPLACEMENT = 'input[aria-label="Replace with…"]';
const BODY = `${VISIBLE_PANE} .ProseMirror`;
const bodyText = (shell) => shell.execute(`return document.querySelector('${BODY}').textContent;`);
const menuActions = (shell) => shell.execute('return window.__menuActions;');
const barOpen = (shell) => shell.execute(`return document.querySelector('${QUERY}') !== null;`);

describe('find and replace in the shell with real keys', () => {
  let shell;
  before(async () => {
    const profile = makeProfile();
    giveOwnRuntimeDir(profile);
    shell = await startShell({ profile });
    await setUpLocalLibrary(shell, 'eight888');
    await openEditor(shell);
    await typeDocument(shell, 'Notes', ['alpha beta alpha', 'gamma alpha']);
    await shell.waitFor(`document.querySelector('${BODY}').textContent.includes('gamma alpha')`);
    await shell.execute(`
      window.__menuActions = [];
      window.__VANTREL_IPC__.listen('vantrel:desktop-menu-action', (event) => window.__menuActions.push(event.payload));`);
  });
  after(async () => {
    await shell?.close();
  });

  test('Ctrl+F opens the bar once and no menu action follows; typing highlights the matches', async () => {
    pressKeys('ctrl+f');
    await shell.waitFor(`document.activeElement?.matches('${QUERY}') === true`, 5000);
    typeKeys('alpha');
    await shell.waitFor(`document.querySelector('${QUERY}').value === 'alpha'`, 5000);
    await shell.waitFor(`document.querySelectorAll('${BODY} .vt-page-search-match').length === 3`, 5000);
    assert.equal(await shell.execute(`return document.querySelector('[data-testid="find-counter"]').textContent;`), '1 / 3');
    await sleep(400);
    assert.deepEqual(await menuActions(shell), []);
    pressKeys('Escape');
    await shell.waitFor(`document.querySelector('${QUERY}') === null`);
    assert.equal(await shell.execute(`return document.querySelectorAll('${BODY} .vt-page-search-match').length;`), 0);
  });

  test('with a dialog open, Ctrl+F opens nothing and no menu action arrives', async () => {
    await shell.execute('window.__VANTREL_TEST_MENU__.activate("vantrel.show-keyboard-shortcuts");');
    await shell.waitFor(`document.querySelector('[role="dialog"]') !== null`, 5000);
    await shell.execute('window.__menuActions.length = 0;');
    pressKeys('ctrl+f');
    await sleep(600);
    assert.equal(await barOpen(shell), false);
    assert.deepEqual(await menuActions(shell), []);
    pressKeys('Escape');
    await shell.waitFor(`document.querySelector('[role="dialog"]') === null`, 5000);
  });

  test('"Replace in Document…" opens replace mode; replace-all changes every match and one undo restores them', async () => {
    const original = await bodyText(shell);
    await shell.execute('window.__VANTREL_TEST_MENU__.activate("vantrel.replace-in-document");');
    await shell.waitFor(`document.querySelector('${REPLACEMENT}') !== null && document.activeElement?.matches('${QUERY}') === true`, 5000);
    typeKeys('alpha');
    await shell.waitFor(`document.querySelector('${QUERY}').value === 'alpha'`, 5000);
    await shell.execute(`document.querySelector('${REPLACEMENT}').focus();`);
    typeKeys('omega');
    await shell.waitFor(`document.querySelector('${REPLACEMENT}').value === 'omega'`, 5000);
    pressKeys('ctrl+Return');
    await shell.waitFor(`document.querySelector('${BODY}').textContent === ${JSON.stringify(original.replaceAll('alpha', 'omega'))}`, 5000);
    await shell.waitFor(`document.body.textContent.includes('Replaced 3 occurrence(s).')`);

    await shell.execute(`document.querySelector('${BODY}').focus();`);
    pressKeys('ctrl+z');
    await shell.waitFor(`document.querySelector('${BODY}').textContent === ${JSON.stringify(original)}`, 5000);
    // Ctrl+F and Ctrl+Z were the page's: the menu heard of neither.
    assert.deepEqual(await menuActions(shell), ['replace-in-document']);
  });
});

describe('a long body in the shell, drawn near the view only', () => {
  let shell;
  before(async () => {
    const profile = makeProfile();
    giveOwnRuntimeDir(profile);
    shell = await startShell({ profile });
    await setUpLocalLibrary(shell, 'eight888');
    await openEditor(shell);
    await typeDocument(shell, 'Long', ['start']);
    // 600 paragraphs, one far word.
    const html = Array.from({ length: 600 }, (_, n) => `<p>Block ${n} ${n === 533 ? 'zanzibar ' : ''}words that wrap over lines</p>`).join('');
    await shell.execute(`document.querySelector('${BODY}').editor.commands.setContent(arguments[0], { emitUpdate: true });`, [html]);
  });
  after(async () => {
    await shell?.close();
  });

  const blockCount = `document.querySelector('${BODY}').editor.state.doc.childCount`;
  // Blocks not drawn are out of the page but for one box per run of them.
  const inPage = `document.querySelector('${BODY}').children.length`;

  test('find scrolls to a far match; real keys typed there and select-all, delete and undo work on the whole body', async () => {
    await shell.waitFor(`${blockCount} === 600 && ${inPage} < 300`, 10000);
    pressKeys('ctrl+f');
    await shell.waitFor(`document.activeElement?.matches('${QUERY}') === true`, 5000);
    typeKeys('zanzibar');
    await shell.waitFor(`document.querySelectorAll('${BODY} .vt-page-search-match').length === 1`, 5000);
    pressKeys('Return');
    await shell.waitFor(
      `(() => {
        const current = document.querySelector('${BODY} .vt-page-search-current');
        if (!current) return false;
        const rect = current.getBoundingClientRect();
        const area = document.querySelector('${VISIBLE_PANE} .vt-editor-scroll').getBoundingClientRect();
        return rect.top >= area.top && rect.bottom <= area.bottom;
      })()`,
      10000,
    );
    pressKeys('Escape');
    await shell.waitFor(`document.querySelector('${QUERY}') === null`);
    // The caret at the end of the far block, then real keys.
    await shell.execute(`
      const editor = document.querySelector('${BODY}').editor;
      let end = 0;
      editor.state.doc.forEach((block, offset, index) => { if (index === 533) end = offset + block.nodeSize - 1; });
      editor.commands.focus();
      editor.commands.setTextSelection(end);`);
    typeKeys(' far');
    const farText = `document.querySelector('${BODY}').editor.state.doc.child(533).textContent`;
    await shell.waitFor(`${farText} === 'Block 533 zanzibar words that wrap over lines far'`, 10000);
    const farElement = `(() => { const { editor } = document.querySelector('${BODY}'); let at = 0; editor.state.doc.forEach((_block, offset, index) => { if (index === 533) at = offset; }); return editor.view.nodeDOM(at); })()`;
    assert.equal(await shell.execute(`return ${farElement}.textContent;`), 'Block 533 zanzibar words that wrap over lines far');
    assert.equal(await shell.execute(`return ${farElement}.parentNode === document.querySelector('${BODY}');`), true);
    assert.ok((await shell.execute(`return ${inPage};`)) < 300);

    // Past the history's grouping delay, so that undo takes back the deletion alone.
    await sleep(700);
    pressKeys('ctrl+a');
    pressKeys('Delete');
    await shell.waitFor(`${blockCount} === 1 && ${inPage} === 1 && document.querySelector('${BODY}').editor.state.doc.textContent === ''`, 10000);
    pressKeys('ctrl+z');
    await shell.waitFor(`${blockCount} === 600`, 10000);
    assert.equal(await shell.execute(`return ${farText};`), 'Block 533 zanzibar words that wrap over lines far');
  });
});
