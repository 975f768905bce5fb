// A small WebDriver client for driving the real shell through WebKitWebDriver.
// Each session gets its own driver process, started with private
// configuration, data and secret directories so no test touches a real
// profile.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const shellBinary = process.env.VANTREL_BINARY ?? join(root, 'build/shell/vantrel');

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function makeProfile() {
  const dir = mkdtempSync(join(tmpdir(), 'vantrel-e2e-'));
  return {
    dir,
    env: {
      VANTREL_CONFIG_DIR: join(dir, 'config'),
      VANTREL_DATA_DIR: join(dir, 'data'),
      VANTREL_SECRET_STORE_DIR: join(dir, 'secrets'),
    },
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

/** Gives the profile a runtime directory of its own, so deep links reach only the copies started with it. */
export function giveOwnRuntimeDir(profile) {
  profile.env.XDG_RUNTIME_DIR = join(profile.dir, 'runtime');
  mkdirSync(profile.env.XDG_RUNTIME_DIR, { mode: 0o700 });
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) {
    const error = new Error(`WebDriver ${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    error.webdriver = json.value;
    throw error;
  }
  return json.value;
}

export class ShellSession {
  constructor(driver, base, id, profile) {
    this.driver = driver;
    this.base = base;
    this.id = id;
    this.profile = profile;
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // The script's last argument is the callback that ends it.
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  // Runs `await window.__VANTREL_IPC__.invoke(cmd, args)` in the page and
  // returns {ok, value} or {ok: false, error}.
  invoke(cmd, args) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.__VANTREL_IPC__.invoke(cmd, args).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error) }));`,
      [cmd, args],
    );
  }

  url() {
    return this.command('GET', '/url');
  }

  // keepProfile: leave the directories for a later run of the same profile.
  async close({ keepProfile = false } = {}) {
    try {
      await request(this.base, 'DELETE', `/session/${this.id}`);
    } catch {
      // The shell may already have gone.
    }
    await stopDriver(this.driver);
    if (!keepProfile) this.profile.remove();
  }
}

export const groupAlive = (pgid) => {
  try {
    process.kill(-pgid, 0);
    return true;
  } catch {
    return false;
  }
};

// The driver runs in a process group of its own, with the program it launched.
// A program that outlives its driver would keep this test's output open and
// the runner waiting for ever, so whatever is left of the group after a grace
// period is killed.
async function stopDriver(driver) {
  const exited = new Promise((r) => (driver.exitCode !== null || driver.signalCode !== null ? r() : driver.once('exit', r)));
  driver.kill();
  await exited;
  for (let waited = 0; waited < 5000 && groupAlive(driver.pid); waited += 50) await sleep(50);
  if (groupAlive(driver.pid)) process.kill(-driver.pid, 'SIGKILL');
}

// Launches any WebKitGTK program that speaks automation (the shell, or
// MiniBrowser for comparison) and returns its session without waiting for
// the page.
export async function startBrowser({ binary, args, profile = makeProfile(), timeouts }) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...profile.env },
    stdio: ['ignore', 'ignore', 'inherit'],
    detached: true,
  });
  const base = `http://127.0.0.1:${port}`;
  try {
    for (let attempt = 0; ; attempt++) {
      try {
        await request(base, 'GET', '/status');
        break;
      } catch (error) {
        if (attempt > 200) throw error;
        await sleep(25);
      }
    }
    const session = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args },
          ...(timeouts ? { timeouts } : {}),
        },
      },
    });
    return new ShellSession(driver, base, session.sessionId, profile);
  } catch (error) {
    await stopDriver(driver);
    profile.remove();
    throw error;
  }
}

// The shell with a private profile, once its page has loaded the bridge.
export async function startShell({ binary = shellBinary, profile = makeProfile(), timeouts } = {}) {
  const shell = await startBrowser({ binary, args: ['--automation'], profile, timeouts });
  try {
    await shell.waitFor('window.__VANTREL_IPC__ !== undefined && document.readyState === "complete"');
  } catch (error) {
    await shell.close();
    throw error;
  }
  return shell;
}

ShellSession.prototype.waitFor = async function waitFor(condition, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await this.execute(`return Boolean(${condition});`)) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${condition}`);
    await sleep(25);
  }
};
