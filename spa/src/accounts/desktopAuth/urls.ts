// Small address rules of the desktop sign-in.

/** True when `url`, resolved against `base`'s origin, stays on that origin. */
export function isSameOrigin(url: string | URL, base: string): boolean {
  try {
    const origin = new URL(base).origin;
    return new URL(url, `${origin}/`).origin === origin;
  } catch {
    return false;
  }
}

export function isAuthFailureStatus(status: number): boolean {
  return status === 401 || status === 403;
}

// U+0000 to U+001F and U+007F.
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;

/** The `redirectTo` of a query string when it is a plain local path; otherwise the fallback. */
export function safeRedirectTarget(query: string, fallback = '/settings'): string {
  const value = new URLSearchParams(query).get('redirectTo')?.trim();
  if (!value || !value.startsWith('/') || value.startsWith('//')) return fallback;
  if (value.includes('\\') || CONTROL_CHARACTER.test(value)) return fallback;
  return value;
}
