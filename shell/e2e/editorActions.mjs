// Steps on the editor page in the real shell, shared by the end-to-end tests
// and the benchmarks: the local library's set-up and unlock, opening the
// editor, typing a document.

import { clickButton, findElement, typeInto, waitForText } from './pageActions.mjs';

export const PASSWORD = 'input[name="local-mode-password"]';
const CONFIRMATION = 'input[name="local-mode-password-confirmation"]';
export const VISIBLE_PANE = '.vt-editor-pane';
export const CONTROL = '\uE009';
const ENTER = '\uE007';

export async function setUpLocalLibrary(shell, password) {
  await waitForText(shell, 'This password cannot be recovered.');
  await typeInto(shell, PASSWORD, password);
  await typeInto(shell, CONFIRMATION, password);
  await clickButton(shell, 'Set up local mode');
  await shell.waitFor('!document.body.innerText.includes("Sign in to continue")', 15000);
}

export async function unlockLocalLibrary(shell, password) {
  await waitForText(shell, 'Unlock local library', 15000);
  // The field stays disabled until the page has read whether a library exists.
  await shell.waitFor(`document.querySelector('${PASSWORD}')?.disabled === false`, 15000);
  await typeInto(shell, PASSWORD, password);
  await clickButton(shell, 'Unlock local library');
  // The button reads "Working…" while the key is derived; the form goes once the library is open.
  await shell.waitFor(`document.querySelector('${PASSWORD}') === null`, 15000);
}

export async function openEditor(shell) {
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

export async function typeDocument(shell, title, paragraphs) {
  await typeInto(shell, `${VISIBLE_PANE} textarea[placeholder="Document title"]`, title);
  const body = await findElement(shell, `${VISIBLE_PANE} .ProseMirror`);
  await shell.command('POST', `/element/${body}/click`, {});
  await shell.command('POST', `/element/${body}/value`, { text: paragraphs.join(ENTER) });
}

/** Control with a key, pressed and released as a person does. */
export function pressControl(shell, key) {
  return shell.command('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: CONTROL }, { type: 'keyDown', value: key }, { type: 'keyUp', value: key }, { type: 'keyUp', value: CONTROL }] }],
  });
}

/** Closes the window as the shell does: the page's close hook, then the window goes. */
export async function closeWindow(shell) {
  await shell.executeAsync('const done = arguments[0]; window.__VANTREL_WINDOW_CLOSING__().then(() => done(true));');
  await shell.command('DELETE', '/window');
}

/** Picks "Blank document" in the template dialog that a new-document action opens. */
export async function chooseBlankDocument(shell) {
  const card = `[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim().startsWith('Blank document') && !b.disabled)`;
  await shell.waitFor(`${card} !== undefined`, 10000);
  await shell.execute(`${card}.click();`);
}

/** Replaces the visible pane's title and body, as typing them would. */
export async function fillDocument(shell, title, html) {
  await shell.execute(
    `const pane = document.querySelector('.vt-editor-pane');
     const field = pane.querySelector('textarea');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, arguments[0]);
     field.dispatchEvent(new Event('input', { bubbles: true }));
     pane.querySelector('.ProseMirror').editor.commands.setContent(arguments[1], { emitUpdate: true });`,
    [title, html],
  );
}
