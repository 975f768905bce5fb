export const IMAGE_MAX_RETRIES = 3;
export const IMAGE_RETRY_BASE_MS = 600;

/** Delay before the retry that follows `count` earlier retries: 600, 1200, 2400 ms. */
export function imageRetryDelay(count: number): number {
  return IMAGE_RETRY_BASE_MS * 2 ** count;
}

/** Network sources; the local library never loads them. */
export function isNetworkSource(source: string): boolean {
  return /^(?:https?:)?\/\//i.test(source.trim());
}

export function isInlineDataSource(source: string): boolean {
  return /^(?:data|blob):/i.test(source.trim());
}
