import { cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerOpenModal } from '../../src/frame/ui/modals';
import { useEditorPageCommands } from '../../src/workspace/useEditorPageCommands';
import { installFakeDesktop } from '../frame/fakeDesktop';

let done: string[];
let opened: string[];

function Harness() {
  useEditorPageCommands({
    tabs: () => ({ openTabs: ['a', 'b', 'c'], liveIds: ['b'], activeDocId: 'b' }),
    flushActive: () => done.push('flush'),
    rememberSelection: () => done.push('remember'),
    openTab: (docId) => opened.push(docId),
    closeActive: () => done.push('close'),
    newDocument: () => done.push('new'),
    toggleDocumentsPanel: () => done.push('documents'),
    toggleOutlinePanel: () => done.push('outline'),
  });
  return (
    <>
      <div data-testid="editor" contentEditable suppressContentEditableWarning />
      <input data-testid="title" />
      <div data-testid="plain" tabIndex={0} />
    </>
  );
}

function press(target: string, init: KeyboardEventInit) {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  document.querySelector(`[data-testid="${target}"]`)!.dispatchEvent(event);
  return event.defaultPrevented;
}

beforeEach(() => {
  vi.stubGlobal('navigator', { platform: 'Linux x86_64', userAgent: 'X11' });
  installFakeDesktop();
  done = [];
  opened = [];
  render(<Harness />);
});
afterEach(() => {
  cleanup();
  delete window.__VANTREL_IPC__;
  vi.unstubAllGlobals();
});

describe('editor page keys in the shell', () => {
  it.each([
    ['Ctrl+B in the editor stays bold', 'editor', { key: 'b', ctrlKey: true }, [], false],
    ['Ctrl+B elsewhere flips the documents panel', 'plain', { key: 'b', ctrlKey: true }, ['documents'], true],
    ['Ctrl+\\ elsewhere flips the outline', 'plain', { key: '\\', ctrlKey: true }, ['outline'], true],
    ['Ctrl+W in the title field is swallowed', 'title', { key: 'w', ctrlKey: true }, [], true],
    ['Ctrl+N in the title field is swallowed', 'title', { key: 'n', ctrlKey: true }, [], true],
    ['Ctrl+W in the editor closes the tab', 'editor', { key: 'w', ctrlKey: true }, ['close'], true],
    ['Ctrl+S saves the active document', 'title', { key: 's', ctrlKey: true }, ['flush'], true],
    ['Ctrl+Shift+S is not save', 'title', { key: 'S', ctrlKey: true, shiftKey: true }, [], false],
  ])('%s', (_name, target, init, effects, prevented) => {
    expect(press(target, init)).toBe(prevented);
    expect(done).toEqual(effects);
  });

  it('cycles and selects tabs after remembering the selection', () => {
    press('editor', { key: 'Tab', ctrlKey: true });
    press('editor', { key: 'Tab', ctrlKey: true, shiftKey: true });
    press('editor', { key: '3', ctrlKey: true });
    press('editor', { key: '4', ctrlKey: true });
    expect(opened).toEqual(['c', 'a', 'c']);
    expect(done).toEqual(['remember', 'remember', 'remember', 'remember']);
  });

  it('swallows the keys while a dialog is open, saving included', () => {
    const release = registerOpenModal();
    expect(press('plain', { key: 'w', ctrlKey: true })).toBe(true);
    expect(press('plain', { key: 's', ctrlKey: true })).toBe(true);
    release();
    expect(done).toEqual([]);
  });
});
