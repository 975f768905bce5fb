// The main-thread tasks of Chromium's renderer, read from a trace taken with
// `browser.startTracing(page, { categories: RENDERER_TRACE_CATEGORIES })`:
// each task (input, animation-frame callbacks, style, layout, paint, or a
// script's own task) with its wall and thread (CPU) time in ms. Thread time is
// what the page costs; wall time also counts waiting for a core on a shared machine.
import { writeFileSync } from 'node:fs';

export const RENDERER_TRACE_CATEGORIES = ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline'];

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  tdur?: number;
  args?: { name?: string };
}

export interface RendererTask {
  wall: number;
  cpu: number;
  /** When the task began, in ms on the trace's clock. */
  start: number;
}

/** The top-level tasks of the renderer's main thread (nested tasks are part of their parent). */
export function rendererTasks(traceText: string): RendererTask[] {
  if (process.env.TRACE_FILE) writeFileSync(process.env.TRACE_FILE, traceText);
  const events = (JSON.parse(traceText) as { traceEvents: TraceEvent[] }).traceEvents;
  const main = new Set(
    events.filter((event) => event.ph === 'M' && event.name === 'thread_name' && event.args?.name === 'CrRendererMain').map((event) => `${event.pid}:${event.tid}`),
  );
  const tasks = events
    .filter((event) => event.ph === 'X' && (event.name === 'ThreadControllerImpl::RunTask' || event.name === 'RunTask') && main.has(`${event.pid}:${event.tid}`))
    .sort((a, b) => a.ts - b.ts);
  const topLevel: RendererTask[] = [];
  let end = -Infinity;
  for (const task of tasks) {
    if (task.ts < end) continue;
    end = task.ts + (task.dur ?? 0);
    topLevel.push({ wall: (task.dur ?? 0) / 1000, cpu: (task.tdur ?? task.dur ?? 0) / 1000, start: task.ts / 1000 });
  }
  return topLevel;
}

/** One line of figures over the tasks, judged on thread time against `barMs`. */
export function describeTasks(tasks: RendererTask[], barMs: number): { line: string; met: boolean } {
  const cpu = tasks.map((task) => task.cpu).sort((a, b) => a - b);
  const over = cpu.filter((ms) => ms > barMs).length;
  const at = (q: number) => cpu[Math.min(cpu.length - 1, Math.floor(cpu.length * q))];
  const wallLongest = Math.max(...tasks.map((task) => task.wall));
  return {
    line:
      `${tasks.length} main-thread tasks; thread time p50 ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(1)} ms, longest ${cpu[cpu.length - 1].toFixed(1)} ms ` +
      `(wall longest ${wallLongest.toFixed(1)} ms); ${over} over ${barMs} ms`,
    met: over === 0,
  };
}
