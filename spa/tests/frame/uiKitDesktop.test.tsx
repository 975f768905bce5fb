import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyColorTheme, readColorTheme } from '../../src/frame/ui/colorTheme';
import { confirmAction } from '../../src/frame/ui/confirmAction';
import { prepareDesktopLogout, prepareDesktopSync, registerDesktopLogoutPreparation, registerDesktopSyncPreparation } from '../../src/frame/ui/desktopPreparation';
import { registerOpenModal } from '../../src/frame/ui/modals';
import { DESKTOP_MENU_ACTION_EVENT, useDesktopMenuAction } from '../../src/frame/ui/useDesktopMenuAction';
import { installFakeDesktop } from './fakeDesktop';

let uninstall: (() => void) | undefined;
afterEach(() => {
  uninstall?.();
  uninstall = undefined;
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe('confirmAction', () => {
  it("uses the browser's confirm box outside the shell", async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    await expect(confirmAction('Delete?')).resolves.toBe(true);
    expect(confirm).toHaveBeenCalledWith('Delete?');
  });

  it.each([
    ['Ok', true],
    ['Cancel', false],
    ['Yes', false],
    [null, false],
  ])('in the shell, the dialog answering %j confirms: %s', async (button, expected) => {
    const desktop = installFakeDesktop(() => button);
    uninstall = desktop.uninstall;
    const confirm = vi.spyOn(window, 'confirm');
    await expect(confirmAction('Delete?')).resolves.toBe(expected);
    expect(desktop.calls).toEqual([
      { cmd: 'plugin:dialog|message', args: { message: 'Delete?', title: 'Vantrel', kind: 'warning', buttons: 'OkCancel' } },
    ]);
    expect(confirm).not.toHaveBeenCalled();
  });

  it('rejects when the native box fails', async () => {
    const desktop = installFakeDesktop(() => {
      throw 'dialog_unavailable';
    });
    uninstall = desktop.uninstall;
    await expect(confirmAction('Delete?')).rejects.toThrow('dialog_unavailable');
  });
});

describe('desktop preparations', () => {
  it('is ready with nothing registered, and only when every callback answers true', async () => {
    await expect(prepareDesktopSync()).resolves.toBe(true);
    const removeReady = registerDesktopSyncPreparation(async () => true);
    const removeFailing = registerDesktopLogoutPreparation(async () => {
      throw new Error('flush failed');
    });
    await expect(prepareDesktopSync()).resolves.toBe(false);
    await expect(prepareDesktopLogout()).resolves.toBe(false);
    removeFailing();
    await expect(prepareDesktopLogout()).resolves.toBe(true);
    const removeNotReady = registerDesktopSyncPreparation(() => false);
    await expect(prepareDesktopSync()).resolves.toBe(false);
    removeNotReady();
    removeReady();
  });
});

describe('colour theme', () => {
  it('follows the system until the user chooses', () => {
    vi.spyOn(window, 'matchMedia').mockReturnValue({ matches: true } as MediaQueryList);
    expect(readColorTheme()).toBe('dark');
    applyColorTheme('light');
    expect(readColorTheme()).toBe('light');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    applyColorTheme('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    window.localStorage.setItem('vantrel-theme', 'sepia');
    vi.spyOn(window, 'matchMedia').mockReturnValue({ matches: false } as MediaQueryList);
    expect(readColorTheme()).toBe('light');
  });
});

function MenuProbe({ onAction }: { onAction: (action: string) => void }) {
  useDesktopMenuAction(onAction);
  return null;
}

describe('useDesktopMenuAction', () => {
  it('passes known actions, and drops unknown ones and those that arrive under a dialog', async () => {
    const desktop = installFakeDesktop();
    uninstall = desktop.uninstall;
    const seen: string[] = [];
    const view = render(<MenuProbe onAction={(action) => seen.push(action)} />);
    await act(async () => undefined);
    desktop.emit(DESKTOP_MENU_ACTION_EVENT, 'quick-open');
    desktop.emit(DESKTOP_MENU_ACTION_EVENT, 'close-window');
    const release = registerOpenModal();
    desktop.emit(DESKTOP_MENU_ACTION_EVENT, 'save-document');
    release();
    expect(seen).toEqual(['quick-open']);
    view.unmount();
    await act(async () => undefined);
    expect(desktop.listenerCount(DESKTOP_MENU_ACTION_EVENT)).toBe(0);
  });

  it('removes a subscription that is confirmed only after the component went away', async () => {
    const desktop = installFakeDesktop();
    uninstall = desktop.uninstall;
    const releaseListening = desktop.holdListening();
    const view = render(<MenuProbe onAction={() => undefined} />);
    view.unmount();
    releaseListening();
    await act(async () => undefined);
    expect(desktop.listenerCount(DESKTOP_MENU_ACTION_EVENT)).toBe(0);
  });
});
