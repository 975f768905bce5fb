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
