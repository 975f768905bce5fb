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
 * Runs `task` once the next frame has been painted (after the frame that follows it, so that
 * it never falls between that frame and what waits for its paint): what the page had ready when
 * this was asked shows first, without the work that the first look does not need. Returns what
 * cancels it.
 */
export function afterNextPaint(task: () => void): () => void {
  let frame: number | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => {
      frame = null;
      timer = setTimeout(task, 0);
    });
  });
  return () => {
    if (frame !== null) cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
  };
}
