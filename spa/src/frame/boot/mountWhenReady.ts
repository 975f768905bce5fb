export const PRERENDER_PRELOAD_LIMIT_MS = 3000;

/**
 * Runs `mount` at once, or, over a page pre-rendered for crawlers, once the
 * matched routes' modules are in (or the limit passed), so the markup is not
 * replaced by a loading line.
 */
export async function mountWhenReady(
  root: HTMLElement,
  preloads: () => Array<Promise<unknown>>,
  mount: () => void,
  limitMs = PRERENDER_PRELOAD_LIMIT_MS,
): Promise<void> {
  if (!root.querySelector(':scope > .seo-static')) {
    mount();
    return;
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, limitMs)));
  let started: Array<Promise<unknown>> = [];
  try {
    started = preloads();
  } catch {
    // A preload that fails to start only means mounting now.
  }
  await Promise.race([Promise.allSettled(started), limit]);
  clearTimeout(timer);
  mount();
}
