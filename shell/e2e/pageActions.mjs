// Page actions through WebDriver's element commands, so typing and clicking
// go through the web view's own input handling as a person's would.

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export async function findElement(shell, css) {
  const found = await shell.command('POST', '/element', { using: 'css selector', value: css });
  return found[ELEMENT];
}

/** Types into a field once it takes input, as a person would wait for a form still reading its state. */
export async function typeInto(shell, css, text) {
  await shell.waitFor(`((field) => field !== null && !field.matches(':disabled'))(document.querySelector(${JSON.stringify(css)}))`);
  const element = await findElement(shell, css);
  await shell.command('POST', `/element/${element}/clear`, {});
  await shell.command('POST', `/element/${element}/value`, { text });
}

export async function click(shell, css) {
  const element = await findElement(shell, css);
  await shell.command('POST', `/element/${element}/click`, {});
}

/** Clicks the first button whose text is exactly `label`. */
// Editor panes kept aside stay in the page under the visible one, marked aria-hidden; their buttons are not offered.
const OFFERED_BUTTON = (label) => `(b) => b.textContent.trim() === ${JSON.stringify(label)} && !b.disabled && !b.closest('[aria-hidden="true"]')`;

export async function clickButton(shell, label) {
  await shell.waitFor(`[...document.querySelectorAll('button')].some(${OFFERED_BUTTON(label)})`);
  await shell.execute(`[...document.querySelectorAll('button')].find(${OFFERED_BUTTON(label)}).click();`);
}

export const bodyText = (shell) => shell.execute('return document.body.innerText;');

export function waitForText(shell, text, timeoutMs = 10000) {
  return shell.waitFor(`document.body.innerText.includes(${JSON.stringify(text)})`, timeoutMs);
}

/** Moves the page's router to `path` as a link inside the page would. */
export function goTo(shell, path) {
  return shell.execute(
    `history.pushState(history.state, '', arguments[0]);
     dispatchEvent(new PopStateEvent('popstate', { state: history.state }));`,
    [path],
  );
}
