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

/** The code a failure carries: an ApiError's code, or a coded error's snake_case message. */
export function failureCode(failure: unknown): string | undefined {
  if (failure instanceof ApiError) return failure.code;
  if (failure instanceof Error && /^[a-z][a-z0-9_]*$/.test(failure.message)) return failure.message;
  return undefined;
}

/** The dictionary's text for a failure's code, else the generic request failure. */
export function failureText(t: Dictionary, failure: unknown): string {
  return lookupText(t.errors, failureCode(failure)) ?? t.auth.requestFailed;
}
