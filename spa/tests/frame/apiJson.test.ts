import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../src/frame/api/apiError';
import { apiJson } from '../../src/frame/api/apiJson';
import { raiseSessionGeneration } from '../../src/frame/api/sessionGeneration';

function stubFetch(respond: () => Promise<Response> | Response) {
  const calls: Array<[string, RequestInit]> = [];
  vi.stubGlobal('fetch', async (path: string, init: RequestInit) => {
    calls.push([path, init]);
    return respond();
  });
  return calls;
}

afterEach(() => vi.unstubAllGlobals());

describe('apiJson', () => {
  it('sends credentials and a JSON content type that given headers override', async () => {
    const calls = stubFetch(() => new Response('{"ok":true}'));
    await expect(apiJson('/api/x', { method: 'POST', body: '{}', headers: { 'Content-Type': 'text/plain' } })).resolves.toEqual({ ok: true });
    expect(calls[0][1]).toMatchObject({ method: 'POST', credentials: 'include', headers: { 'Content-Type': 'text/plain' } });
    await apiJson('/api/y');
    expect(calls[1][1].headers).toEqual({});
    await apiJson('/api/z', { method: 'PUT', body: '{}', headers: { 'content-type': 'text/csv' } });
    expect(new Headers(calls[2][1].headers).get('Content-Type')).toBe('text/csv');
  });

  it.each([
    ['a 204', () => new Response(null, { status: 204 })],
    ['an empty 200', () => new Response('')],
  ])('answers null for %s', async (_, respond) => {
    stubFetch(respond);
    await expect(apiJson('/api/documents/1', { method: 'DELETE' })).resolves.toBeNull();
  });

  it('fails with the parser error, not an ApiError, for a success body that is not JSON', async () => {
    stubFetch(() => new Response('not json'));
    const failure = await apiJson('/api/x').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(SyntaxError);
  });

  it('throws the ApiError of a failed answer', async () => {
    stubFetch(() => new Response(JSON.stringify({ error: 'Nope', code: 'not_found' }), { status: 404 }));
    await expect(apiJson('/api/x')).rejects.toMatchObject({ status: 404, code: 'not_found', message: 'Nope' });
  });

  it.each([
    ['/api/documents', 200, 'session_changed'],
    ['/api/documents', 500, 'session_changed'],
    ['/api/auth/session', 200, null],
  ])('%s answered %i after an account change', async (path, status, expectedCode) => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    stubFetch(async () => {
      await gate;
      return new Response('{"user":null}', { status });
    });
    const pending = apiJson(path).then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    raiseSessionGeneration();
    release();
    const outcome = await pending;
    if (expectedCode) {
      expect('error' in outcome && outcome.error).toBeInstanceOf(ApiError);
      expect(outcome).toMatchObject({ error: { status: 409, code: expectedCode } });
    } else {
      expect(outcome).toEqual({ value: { user: null } });
    }
  });
});
