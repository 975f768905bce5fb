import { spawn, spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const PRIVATE_BUS = 'VANTREL_BENCH_PRIVATE_BUS';

// Without a session bus every WebKitGTK launch autolaunches a bus and the
// accessibility and portal daemons, which outlive it and skew later runs.
// A benchmark script calls this first: unless it already runs under a bus of
// its own, it runs itself again under dbus-run-session (and Xvfb when there
// is no display), in a process group of its own, ends whatever that group
// left behind, and exits with its status.
export async function runUnderPrivateBus(scriptUrl) {
  if (process.env[PRIVATE_BUS] === '1') return;
  const command = [];
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) command.push('xvfb-run', '-a', '-s', '-screen 0 1600x1000x24');
  command.push('dbus-run-session', '--', process.execPath, fileURLToPath(scriptUrl));
  const child = spawn(command[0], command.slice(1), {
    stdio: 'inherit',
    detached: true,
    env: { ...process.env, [PRIVATE_BUS]: '1' },
  });
  const status = await new Promise((done) => child.once('exit', (code) => done(code ?? 1)));
  const left = spawnSync('pgrep', ['-g', String(child.pid)], { encoding: 'utf8' }).stdout.trim().split('\n').filter(Boolean);
  if (left.length > 0) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // Gone meanwhile.
    }
  }
  console.log(`(private session bus; ${left.length} process${left.length === 1 ? '' : 'es'} left behind by the run, ended)`);
  process.exit(status);
}
