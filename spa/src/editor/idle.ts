/**
 * Runs `task` once the page is idle, and at the latest `timeoutMs` after being asked, however
 * busy the page; returns what cancels it. Where idle callbacks are missing, it runs on the next
 * turn of the event loop.
 */
export const whenIdle: (task: () => void, timeoutMs: number) => () => void =
  typeof requestIdleCallback === 'function'
    ? (task, timeoutMs) => {
        const handle = requestIdleCallback(task, { timeout: timeoutMs });
        return () => cancelIdleCallback(handle);
      }
    : (task) => {
        const handle = setTimeout(task, 0);
        return () => clearTimeout(handle);
      };

/**
 * Runs `task` once the coming frame has been painted: asked for as that frame begins, a task
 * queued then runs after its paint. Returns what cancels it.
 */
export function afterPaint(task: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(task, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
  };
}

/**
 * Runs `task` once the next frame has been painted (after the frame that follows it, so that
 * it never falls between that frame and what waits for its paint): what the page had ready when
 * this was asked shows first, without the work that the first look does not need. Returns what
 * cancels it.
 */
export function afterNextPaint(task: () => void): () => void {
  let cancelPaint = () => {};
  const frame = requestAnimationFrame(() => {
    cancelPaint = afterPaint(task);
  });
  return () => {
    cancelAnimationFrame(frame);
    cancelPaint();
  };
}
