// A thread's CPU time over stretches of wall time, for a process this
// benchmark does not run itself (the shell's web process): a worker reads the
// thread's /proc schedstat (time run on a core and time spent waiting for one,
// in ns) about every half millisecond, stamped with the wall clock that a
// page's `performance.timeOrigin + performance.now()` also reads. A stretch's
// CPU time is the run time between its two ends, each interpolated between the
// samples around it: on a loaded machine it tells the page's own work apart
// from the time its thread waited for a core.
import { readFileSync } from 'node:fs';
import { Worker } from 'node:worker_threads';

const SAMPLE_FIELDS = 3; // wall ms, run ns, wait ns
const MAX_SAMPLES = 1 << 19;

export interface ThreadTime {
  /** Time the thread ran on a core, ms. */
  cpu: number;
  /** Time the thread was ready to run and waited for a core, ms. */
  waited: number;
  /** The longest gap between the samples the two ends were read from, ms: how far the figures may be off. */
  gap: number;
}

export interface ThreadClock {
  /** The thread's run and wait time between two wall-clock moments (ms since the epoch). */
  between(start: number, end: number): ThreadTime | null;
  stop(): Promise<void>;
}

const workerSource = `
const { workerData } = require('node:worker_threads');
const { openSync, readSync, closeSync } = require('node:fs');
const samples = new Float64Array(workerData.samples);
const control = new Int32Array(workerData.control);
const fd = openSync(workerData.path, 'r');
const buffer = Buffer.alloc(256);
for (let count = 0; Atomics.load(control, 0) === 0 && count < workerData.max; ) {
  const length = readSync(fd, buffer, 0, buffer.length, 0);
  const now = performance.timeOrigin + performance.now();
  const [run, wait] = buffer.toString('latin1', 0, length).split(' ');
  samples[count * 3] = now;
  samples[count * 3 + 1] = Number(run);
  samples[count * 3 + 2] = Number(wait);
  count += 1;
  Atomics.store(control, 1, count);
  Atomics.wait(control, 0, 0, 0.5);
}
closeSync(fd);
`;

/** Starts sampling thread `tid` of process `pid` (its main thread when the same). */
export function startThreadClock(pid: number, tid = pid): ThreadClock {
  const path = `/proc/${pid}/task/${tid}/schedstat`;
  readFileSync(path); // fails here, not in the worker, when the thread is gone
  const samples = new SharedArrayBuffer(MAX_SAMPLES * SAMPLE_FIELDS * Float64Array.BYTES_PER_ELEMENT);
  const control = new SharedArrayBuffer(2 * Int32Array.BYTES_PER_ELEMENT);
  const worker = new Worker(workerSource, { eval: true, workerData: { path, samples, control, max: MAX_SAMPLES } });
  const values = new Float64Array(samples);
  const flags = new Int32Array(control);
  const exited = new Promise<void>((resolve, reject) => {
    worker.once('exit', () => resolve());
    worker.once('error', reject);
  });

  /** The run and wait time (ns) at `moment`, between the samples around it, and the gap between those samples. */
  const at = (moment: number): { run: number; wait: number; gap: number } | null => {
    const count = Atomics.load(flags, 1);
    let low = 0;
    let high = count - 1;
    if (count < 2 || moment < values[0] || moment > values[high * SAMPLE_FIELDS]) return null;
    while (high - low > 1) {
      const middle = (low + high) >> 1;
      if (values[middle * SAMPLE_FIELDS] <= moment) low = middle;
      else high = middle;
    }
    const [t0, t1] = [values[low * SAMPLE_FIELDS], values[high * SAMPLE_FIELDS]];
    const share = t1 > t0 ? (moment - t0) / (t1 - t0) : 0;
    const value = (field: number) => values[low * SAMPLE_FIELDS + field] + share * (values[high * SAMPLE_FIELDS + field] - values[low * SAMPLE_FIELDS + field]);
    return { run: value(1), wait: value(2), gap: t1 - t0 };
  };

  return {
    between(start, end) {
      const [from, to] = [at(start), at(end)];
      if (!from || !to) return null;
      return { cpu: (to.run - from.run) / 1e6, waited: (to.wait - from.wait) / 1e6, gap: Math.max(from.gap, to.gap) };
    },
    async stop() {
      Atomics.store(flags, 0, 1);
      Atomics.notify(flags, 0);
      await exited;
    },
  };
}
