// Real key events through the X server to the shell's window, so they travel
// the way a person's keys do: GTK, the web view, the page, then the menu's
// accelerators for keys the page did not take.

import { execFileSync } from 'node:child_process';

function focusShellWindow() {
  const windows = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Vantrel'], { encoding: 'utf8' }).trim().split('\n');
  execFileSync('xdotool', ['windowfocus', '--sync', windows[0]]);
}

/** Presses each key combination in turn ("ctrl+p", "Return"). */
export function pressKeys(...keys) {
  focusShellWindow();
  execFileSync('xdotool', ['key', '--clearmodifiers', ...keys]);
}

/** Types the text key by key. */
export function typeKeys(text) {
  focusShellWindow();
  execFileSync('xdotool', ['type', '--clearmodifiers', '--delay', '20', text]);
}

/** A page script that collects every native-menu action the page receives in `window.__menuActions`. */
export const RECORD_MENU_ACTIONS = `
  window.__menuActions = [];
  window.__VANTREL_IPC__.listen('vantrel:desktop-menu-action', (event) => window.__menuActions.push(event.payload));`;
