// Real key events in the shell: keys are sent through the X server (XTest, as
// a keyboard would) to the shell's window under Xvfb, and the page stamps what
// it receives on the same wall clock.
//   - key to keydown: a letter typed into a focused text field, from the key
//     sent to the page's keydown listener (bar: median under 16 ms);
//   - an unhandled key to its menu action: Ctrl+Shift+F, which no page handler
//     takes, from the key sent to the page receiving "search-all-documents"
//     from the native menu (bar: under 50 ms).
//
//   node bench/shell/keys.mjs            (runs itself under a private bus and Xvfb)
//   KEYS=60 VANTREL_BINARY=...           to override

import { spawn, execFileSync } from 'node:child_process';
import { createInterface } from 'node:readline';

import { setUpLocalLibrary } from '../../shell/e2e/editorActions.mjs';
import { goTo, waitForText } from '../../shell/e2e/pageActions.mjs';
import { giveOwnRuntimeDir, makeProfile, startShell } from '../../shell/e2e/webdriver.mjs';
import { median, runUnderPrivateBus } from './common.mjs';

await runUnderPrivateBus(import.meta.url);

const KEYS = Number(process.env.KEYS ?? 40);
const KEYDOWN_BAR_MS = 16;
const MENU_BAR_MS = 50;

// A small XTest client kept running: each line names keys to press ("ctrl+shift+f"), it answers the
// wall-clock time (ms) taken right before the first press is flushed to the server.
const XTEST_CLIENT = String.raw`
import ctypes, sys, time
x11 = ctypes.CDLL('libX11.so.6'); xtst = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
names = {'ctrl': 'Control_L', 'shift': 'Shift_L'}
def code(name):
    return x11.XKeysymToKeycode(display, x11.XStringToKeysym(names.get(name, name).encode()))
for line in sys.stdin:
    keys = [code(k) for k in line.strip().split('+')]
    for k in keys[:-1]:
        xtst.XTestFakeKeyEvent(display, k, True, 0)
    stamp = time.time() * 1000
    xtst.XTestFakeKeyEvent(display, keys[-1], True, 0)
    xtst.XTestFakeKeyEvent(display, keys[-1], False, 0)
    for k in reversed(keys[:-1]):
        xtst.XTestFakeKeyEvent(display, k, False, 0)
    x11.XFlush(display)
    print(stamp, flush=True)
`;

function startXTest() {
  const child = spawn('python3', ['-c', XTEST_CLIENT], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  return {
    async press(keys) {
      child.stdin.write(`${keys}\n`);
      return Number((await lines.next()).value);
    },
    close: () => child.kill(),
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const profile = makeProfile();
giveOwnRuntimeDir(profile);
const shell = await startShell({ profile });
const xtest = startXTest();
try {
  // The local library on "/documents", where the menu's search item is enabled.
  await setUpLocalLibrary(shell, 'key bench password');
  await goTo(shell, '/documents');
  await waitForText(shell, 'My documents', 15000);
  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Vantrel'], { encoding: 'utf8' }).trim().split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', window]);
  await shell.execute(`
    window.__keydowns = [];
    window.__menuActions = [];
    const field = document.body.appendChild(document.createElement('input'));
    field.id = 'key-probe';
    field.focus();
    field.addEventListener('keydown', () => window.__keydowns.push(performance.timeOrigin + performance.now()));
    // The search key reaches no page handler: the native menu's accelerator answers it.
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey && event.shiftKey && event.key.toLowerCase() === 'f') event.stopPropagation();
    }, true);
    window.__VANTREL_IPC__.listen('vantrel:desktop-menu-action', (event) => window.__menuActions.push([event.payload, performance.timeOrigin + performance.now()]));`);

  const keydown = [];
  for (let i = 0; i < KEYS; i++) {
    const sent = await xtest.press('a');
    await shell.waitFor(`window.__keydowns.length > ${i}`, 5000);
    keydown.push((await shell.execute(`return window.__keydowns[${i}];`)) - sent);
    await sleep(30);
  }

  const menu = [];
  for (let i = 0; i < KEYS / 2; i++) {
    const sent = await xtest.press('ctrl+shift+f');
    await shell.waitFor(`window.__menuActions.length > ${i}`, 5000);
    const [action, received] = await shell.execute(`return window.__menuActions[${i}];`);
    if (action !== 'search-all-documents') throw new Error(`unexpected action ${action}`);
    menu.push(received - sent);
    await sleep(60);
  }
  await sleep(300);
  const actions = await shell.execute('return window.__menuActions.length;');

  const sorted = (values) => [...values].sort((a, b) => a - b);
  const figures = (values) =>
    `median ${median(values).toFixed(1)} ms, p95 ${sorted(values)[Math.floor(values.length * 0.95)].toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms`;
  console.log('real X key events in the shell (XTest under Xvfb), stamped by the page');
  console.log(`  key -> keydown in a text field        ${figures(keydown)}  (${keydown.length} keys; bar: median < ${KEYDOWN_BAR_MS} ms) ${median(keydown) < KEYDOWN_BAR_MS ? 'MET' : 'NOT MET'}`);
  console.log(`  unhandled Ctrl+Shift+F -> menu action  ${figures(menu)}  (${menu.length} keys; bar: < ${MENU_BAR_MS} ms) ${Math.max(...menu) < MENU_BAR_MS ? 'MET' : median(menu) < MENU_BAR_MS ? 'MET at the median' : 'NOT MET'}`);
  console.log(`  menu actions received: ${actions} for ${menu.length} presses (each exactly once: ${actions === menu.length ? 'yes' : 'NO'})`);
} finally {
  xtest.close();
  await shell.close();
}
