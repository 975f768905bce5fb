import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  configSnapshotZipName,
  desktopPickConfigFiles,
  desktopRestoreConfigFiles,
  desktopRestoreConfigFilesToHome,
  desktopScanAgentWorkspaceFiles,
  desktopScanConfigFiles,
} from '../../src/snapshots';

function installShell(answer: (cmd: string, args: unknown, options: unknown) => unknown) {
  const invoke = vi.fn(async (cmd: string, args?: unknown, options?: unknown) => answer(cmd, args, options));
  window.__VANTREL_IPC__ = { invoke };
  return invoke;
}

afterEach(() => {
  delete window.__VANTREL_IPC__;
});

describe('configFiles wrappers', () => {
  it.each([
    ['desktop_scan_config_files', desktopScanConfigFiles],
    ['desktop_pick_config_files', desktopPickConfigFiles],
    ['desktop_scan_agent_workspace_files', desktopScanAgentWorkspaceFiles],
  ])('%s asks for a binary answer and yields byte arrays', async (command, wrapper) => {
    const bytes = Uint8Array.from([1, 2, 3]);
    const invoke = installShell(() => [{ path: '.zshrc', bytes }]);
    const files = await wrapper();
    expect(invoke).toHaveBeenCalledWith(command, {}, { binary: true });
    expect(files).toEqual([{ path: '.zshrc', bytes }]);
    expect(files[0].bytes).toBeInstanceOf(Uint8Array);
  });

  it('restores with the bytes themselves and English when no locale is given', async () => {
    const invoke = installShell(() => 2);
    const bytes = Uint8Array.from([0, 255]);
    await expect(desktopRestoreConfigFiles([{ path: 'a', bytes }])).resolves.toBe(2);
    expect(invoke).toHaveBeenLastCalledWith('desktop_restore_config_files', { files: [{ path: 'a', bytes }], locale: 'en' }, undefined);
    await desktopRestoreConfigFilesToHome([{ path: 'b', bytes }], 'ja');
    expect(invoke).toHaveBeenLastCalledWith('desktop_restore_config_files_to_home', { files: [{ path: 'b', bytes }], locale: 'ja' }, undefined);
  });

  it('rejects with the shell failure string as the message', async () => {
    installShell(() => {
      throw 'config_path_invalid';
    });
    await expect(desktopRestoreConfigFiles([])).rejects.toThrow('config_path_invalid');
  });
});

describe('snapshot download name', () => {
  it.each([
    ['My config / work', 'My_config_work.zip'],
    ['///', '_.zip'],
    ['', 'vantrel-config.zip'],
    ['café', 'caf_.zip'],
    ['x'.repeat(100), `${'x'.repeat(80)}.zip`],
  ])('%j downloads as %s', (name, expected) => {
    expect(configSnapshotZipName(name)).toBe(expected);
  });
});
