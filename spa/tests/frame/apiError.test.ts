import { afterEach, describe, expect, it, vi } from 'vitest';
import { IMAGE_QUOTA_EVENT, parseRetryAfter, readApiError } from '../../src/frame/api/apiError';

const NOW = Date.parse('2026-03-01T12:00:00Z');

describe('parseRetryAfter', () => {
  it.each([
    ['7', 7000],
    [' 7 ', 7000],
    [new Date(NOW + 30_000).toUTCString(), 30_000],
    [new Date(NOW - 60_000).toUTCString(), 0],
    ['1.5', undefined],
    ['', undefined],
    ['soon', undefined],
  ])('%j gives %j', (header, expected) => {
    expect(parseRetryAfter(header, NOW)).toBe(expected);
  });
});

function answer(status: number, body: string, headers: Record<string, string> = {}) {
  return new Response(body, { status, headers });
}

describe('readApiError', () => {
  afterEach(() => vi.useRealTimers());

  it('keeps the default message and no code for a body that is not JSON', async () => {
    const error = await readApiError(answer(500, '<html>oops</html>'));
    expect(error).toMatchObject({ name: 'ApiError', status: 500, message: 'Request failed (500)' });
    expect(error.code).toBeUndefined();
  });

  it('reads message, code and e-mail only when they are strings', async () => {
    const error = await readApiError(answer(400, JSON.stringify({ error: 'Bad', code: 7, email: 'a@b.c' })));
    expect(error.message).toBe('Bad');
    expect(error.code).toBeUndefined();
    expect(error.email).toBe('a@b.c');
  });

  it('sets the wait only on a 429', async () => {
    vi.useFakeTimers({ now: NOW });
    const limited = await readApiError(answer(429, '{}', { 'Retry-After': new Date(NOW + 30_000).toUTCString() }));
    expect(limited.retryAfterMs).toBeGreaterThanOrEqual(29_000);
    expect(limited.retryAfterMs).toBeLessThanOrEqual(30_000);
    const unavailable = await readApiError(answer(503, '{}', { 'Retry-After': '7' }));
    expect(unavailable.retryAfterMs).toBeUndefined();
  });

  it.each([
    ['storage_quota_exceeded', {}, { usedBytes: 0, quotaBytes: 0 }],
    ['image_quota_exceeded', { usedBytes: 5, quotaBytes: 10, imageBytes: 4, configBytes: 'x' }, { usedBytes: 5, quotaBytes: 10, imageBytes: 4 }],
    ['config_snapshot_quota_exceeded', { usedBytes: 1 }, { usedBytes: 0, quotaBytes: 0 }],
    ['temporary_image_quota_exceeded', { usedBytes: 5, quotaBytes: 10 }, null],
    ['bad_request', { usedBytes: 5, quotaBytes: 10 }, null],
  ])('code %s raises the quota event with %j', async (code, extra, expected) => {
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push((event as CustomEvent).detail);
    window.addEventListener(IMAGE_QUOTA_EVENT, listener);
    await readApiError(answer(413, JSON.stringify({ code, ...extra })));
    window.removeEventListener(IMAGE_QUOTA_EVENT, listener);
    expect(seen).toEqual(expected ? [expected] : []);
  });
});
