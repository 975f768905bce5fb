import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// Drives the real shell through WebKitWebDriver with the shell's own driver
// helpers (shell/e2e/webdriver.mjs), under a private X server when the run
// has no display.

const repositoryRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));

export interface ShellSession {
  execute<T = unknown>(script: string, args?: unknown[]): Promise<T>;
  executeAsync<T = unknown>(script: string, args?: unknown[]): Promise<T>;
  invoke(cmd: string, args?: unknown): Promise<{ ok: boolean; value?: unknown; error?: string }>;
  waitFor(condition: string, timeoutMs?: number): Promise<void>;
  close(): Promise<void>;
}

interface DriverModule {
  shellBinary: string;
  startShell(options?: object): Promise<ShellSession>;
}

const hasProgram = (name: string) => spawnSync('sh', ['-c', `command -v ${name}`]).status === 0;

/** Why the shell cannot be driven here, or null when it can. */
export function shellUnavailableReason(): string | null {
  const binary = process.env.VANTREL_BINARY ?? resolve(repositoryRoot, 'build/shell/vantrel');
  if (!existsSync(binary)) return `no shell build at ${binary}`;
  if (!hasProgram('WebKitWebDriver')) return 'WebKitWebDriver is not installed';
  if (!process.env.DISPLAY && !hasProgram('Xvfb')) return 'no display and no Xvfb';
  return null;
}

/** Starts Xvfb on a free display when there is none; answers its stopper. */
async function ensureDisplay(): Promise<() => void> {
  if (process.env.DISPLAY) return () => undefined;
  const server: ChildProcess = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const display = await new Promise<string>((done, fail) => {
    server.stdout!.once('data', (chunk: Buffer) => done(chunk.toString().trim()));
    server.once('exit', () => fail(new Error('Xvfb did not start')));
  });
  process.env.DISPLAY = `:${display}`;
  return () => {
    delete process.env.DISPLAY;
    server.kill();
  };
}

export async function startShellSession(): Promise<{ shell: ShellSession; stop(): Promise<void> }> {
  const stopDisplay = await ensureDisplay();
  const driverUrl = pathToFileURL(resolve(repositoryRoot, 'shell/e2e/webdriver.mjs')).href;
  const driver = (await import(/* @vite-ignore */ driverUrl)) as DriverModule;
  try {
    const shell = await driver.startShell();
    return {
      shell,
      async stop() {
        await shell.close();
        stopDisplay();
      },
    };
  } catch (error) {
    stopDisplay();
    throw error;
  }
}
