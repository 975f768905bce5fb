// The shell's configuration commands as page calls. File contents cross the
// bridge as raw bytes both ways (binary frames), never as number lists.

import { invoke } from '../frame/desktop/bridge';
import type { ConfigFile } from './configPaths';

interface ShellConfigFile {
  path: string;
  bytes: Uint8Array | ArrayLike<number>;
}

function toConfigFiles(answer: unknown): ConfigFile[] {
  return (answer as ShellConfigFile[]).map(({ path, bytes }) => ({
    path,
    bytes: bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes),
  }));
}

async function listFiles(command: string): Promise<ConfigFile[]> {
  return toConfigFiles(await invoke(command, {}, { binary: true }));
}

export function desktopScanConfigFiles(): Promise<ConfigFile[]> {
  return listFiles('desktop_scan_config_files');
}

export function desktopPickConfigFiles(): Promise<ConfigFile[]> {
  return listFiles('desktop_pick_config_files');
}

export function desktopScanAgentWorkspaceFiles(): Promise<ConfigFile[]> {
  return listFiles('desktop_scan_agent_workspace_files');
}

function restoreArguments(files: readonly ConfigFile[], locale: string | undefined) {
  return { files: files.map(({ path, bytes }) => ({ path, bytes })), locale: locale ?? 'en' };
}

/** Restores below a folder the user picks; 0 when a dialog was cancelled. */
export function desktopRestoreConfigFiles(files: readonly ConfigFile[], locale?: string): Promise<number> {
  return invoke<number>('desktop_restore_config_files', restoreArguments(files, locale));
}

/** Restores into the home directory, adapting other systems' locations. */
export function desktopRestoreConfigFilesToHome(files: readonly ConfigFile[], locale?: string): Promise<number> {
  return invoke<number>('desktop_restore_config_files_to_home', restoreArguments(files, locale));
}
