import { ApiError } from '../api/apiError';
import type { Dictionary } from './dictionaries';

/** Looks a run-time key up in a section of texts. */
export function lookupText(section: Record<string, unknown>, key: string | undefined): string | undefined {
  if (!key || !Object.prototype.hasOwnProperty.call(section, key)) return undefined;
  const text = section[key];
  return typeof text === 'string' ? text : undefined;
}

/**
 * The text to show for a failure: the dictionary's text for an ApiError's code,
 * else its message; the caller's fallback for any other kind of error.
 */
export function errorText(t: Dictionary, error: unknown, fallback: string): string {
  if (error instanceof ApiError) return lookupText(t.errors, error.code) ?? error.message;
  return fallback;
}
