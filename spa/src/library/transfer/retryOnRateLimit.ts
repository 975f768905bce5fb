import { ApiError } from '../../frame/api/apiError';

// Waits out the service's rate limiting, as long as the wait it asks for is
// reasonable, and checks before each retry that the import may still write.

export const RATE_LIMIT_DEFAULT_WAIT_MS = 60_000;
export const RATE_LIMIT_MIN_WAIT_MS = 1_000;
export const RATE_LIMIT_MAX_WAIT_MS = 120_000;
const RATE_LIMIT_RETRIES = 3;

export interface RateLimitOptions {
  signal?: AbortSignal;
  assertActive?: () => void;
  checkSession?: () => Promise<void>;
  onWaitingChange?: (waiting: boolean) => void;
}

function wait(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(signal.reason);
    const stop = () => {
      clearTimeout(timer);
      reject(signal?.reason);
    };
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', stop);
      resolve();
    }, ms);
    signal?.addEventListener('abort', stop, { once: true });
  });
}

/** The wait a 429 asks for, or null when it is too long or not a number. */
function waitOf(error: ApiError): number | null {
  const asked = error.retryAfterMs ?? RATE_LIMIT_DEFAULT_WAIT_MS;
  if (!Number.isFinite(asked) || asked > RATE_LIMIT_MAX_WAIT_MS) return null;
  return Math.max(asked, RATE_LIMIT_MIN_WAIT_MS);
}

export async function retryOnRateLimit<T>(call: () => Promise<T>, options: RateLimitOptions = {}): Promise<T> {
  for (let retries = 0; ; retries += 1) {
    try {
      return await call();
    } catch (error) {
      if (!(error instanceof ApiError) || error.status !== 429 || retries === RATE_LIMIT_RETRIES) throw error;
      const ms = waitOf(error);
      if (ms === null) throw error;
      options.onWaitingChange?.(true);
      try {
        await wait(ms, options.signal);
      } finally {
        options.onWaitingChange?.(false);
      }
      options.assertActive?.();
      await options.checkSession?.();
      options.assertActive?.();
    }
  }
}
