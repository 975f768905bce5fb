import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { startDevService, type DevService } from '../src/server.js';

let service: DevService;
let cookie: string;
const VERIFIER = 'v'.repeat(64);
const CHALLENGE = createHash('sha256').update(VERIFIER).digest('base64url');

before(async () => {
  service = await startDevService();
  service.store.createUser({ username: 'ada', email: 'ada@example.test', password: 'correct horse' });
  const login = await fetch(`${service.url}/api/auth/login`, { method: 'POST', body: JSON.stringify({ username: 'ada', password: 'correct horse' }) });
  cookie = login.headers.get('set-cookie')!.split(';')[0];
});
after(() => service.close());

async function call(path: string, init: { method?: string; body?: unknown; cookie?: string; bearer?: string } = {}) {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (init.cookie) headers.Cookie = init.cookie;
  if (init.bearer) headers.Authorization = `Bearer ${init.bearer}`;
  const response = await fetch(service.url + path, {
    method: init.method ?? 'GET',
    headers,
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
    redirect: 'manual',
  });
  const text = await response.text();
  let body: unknown = text;
  try {
    body = text ? JSON.parse(text) : null;
  } catch {
    // HTML pages stay text.
  }
  return { status: response.status, body: body as Record<string, any>, location: response.headers.get('location') };
}

async function codeFor(state = 'state-1', as = cookie) {
  const answer = await call('/api/auth/desktop/authorize', { method: 'POST', cookie: as, body: { clientId: 'vantrel-desktop', codeChallenge: CHALLENGE, state } });
  assert.equal(answer.status, 200);
  const link = new URL(answer.body.redirectUri);
  assert.equal(link.protocol, 'vantrel:');
  assert.equal(link.host, 'auth');
  assert.equal(link.searchParams.get('state'), state);
  return link.searchParams.get('code')!;
}

const exchange = (code: string, codeVerifier = VERIFIER) =>
  call('/api/auth/desktop/token', { method: 'POST', body: { grantType: 'authorization_code', clientId: 'vantrel-desktop', code, codeVerifier } });
const refresh = (refreshToken: string, refreshRequestId: string) =>
  call('/api/auth/desktop/token', { method: 'POST', body: { grantType: 'refresh_token', clientId: 'vantrel-desktop', refreshToken, refreshRequestId } });

describe('desktop authorization', () => {
  it('checks the consent request as the web page does', async () => {
    const cases: Array<[string, string, string, number]> = [
      ['vantrel-desktop', 'a'.repeat(43), 's', 200],
      ['vantrel-desktop-local', 'a'.repeat(128), 's'.repeat(512), 200],
      ['vantrel-desktop', 'a'.repeat(42), 's', 400],
      ['vantrel-desktop', 'a'.repeat(129), 's', 400],
      ['vantrel-desktop', 'a'.repeat(43), 's'.repeat(513), 400],
      ['vantrel-desktop', 'a'.repeat(42) + '+', 's', 400],
      ['other-client', 'a'.repeat(43), 's', 400],
    ];
    for (const [clientId, codeChallenge, state, status] of cases) {
      const answer = await call('/api/auth/desktop/authorize', { method: 'POST', cookie, body: { clientId, codeChallenge, state } });
      assert.equal(answer.status, status, `${clientId} ${codeChallenge.length} ${state.length}`);
    }
    const signedOut = await call('/api/auth/desktop/authorize', { method: 'POST', body: { clientId: 'vantrel-desktop', codeChallenge: CHALLENGE, state: 's' } });
    assert.equal(signedOut.status, 401);
  });

  it('the consent page posts back and sends the browser to the deep link', async () => {
    const query = new URLSearchParams({ client_id: 'vantrel-desktop', code_challenge: CHALLENGE, state: 'page<state>' });
    const page = await call(`/desktop/authorize?${query}`, { cookie });
    assert.equal(page.status, 200);
    assert.match(String(page.body), /value="page&lt;state&gt;"/);
    const response = await fetch(`${service.url}/desktop/authorize`, {
      method: 'POST',
      headers: { Cookie: cookie, 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ clientId: 'vantrel-desktop', codeChallenge: CHALLENGE, state: 'page<state>' }).toString(),
      redirect: 'manual',
    });
    assert.equal(response.status, 303);
    assert.equal(new URL(response.headers.get('location')!).searchParams.get('state'), 'page<state>');
  });

  it('exchanges a code once, and only with the matching verifier', async () => {
    const wrong = await exchange(await codeFor(), 'w'.repeat(64));
    assert.equal(wrong.status, 400);

    const code = await codeFor();
    const tokens = await exchange(code);
    assert.equal(tokens.status, 200);
    assert.match(tokens.body.accessToken, /^vtl_app_at_/);
    assert.match(tokens.body.refreshToken, /^vtl_app_rt_/);
    assert.equal(tokens.body.user.username, 'ada');
    assert.equal((await exchange(code)).status, 400);

    const session = await call('/api/auth/session', { bearer: tokens.body.accessToken });
    assert.equal(session.body.user.email, 'ada@example.test');
  });

  it('rotates refresh tokens; a repeated request gets the same pair, any other use is refused', async () => {
    const first = (await exchange(await codeFor())).body;
    const renewed = await refresh(first.refreshToken, 'r1');
    assert.equal(renewed.status, 200);
    assert.notEqual(renewed.body.refreshToken, first.refreshToken);
    const repeated = await refresh(first.refreshToken, 'r1');
    assert.deepEqual([repeated.body.accessToken, repeated.body.refreshToken], [renewed.body.accessToken, renewed.body.refreshToken]);

    const superseded = await refresh(first.refreshToken, 'r2');
    assert.deepEqual([superseded.status, superseded.body.code], [401, 'desktop_token_invalid']);
    assert.equal((await refresh('vtl_app_rt_unknown', 'r1')).status, 401);

    service.desktop.expireAccessTokens();
    const expired = await call('/api/auth/session', { bearer: renewed.body.accessToken });
    assert.deepEqual([expired.status, expired.body.code], [401, 'unauthorized']);

    const next = (await refresh(renewed.body.refreshToken, 'r3')).body;
    assert.equal((await call('/api/auth/desktop/revoke', { method: 'POST', bearer: next.accessToken })).status, 200);
    assert.equal((await call('/api/auth/session', { bearer: next.accessToken })).status, 401);
    assert.equal((await refresh(next.refreshToken, 'r4')).status, 401);
  });

  it('a token answer that failed after the work was done is repeated with the same pair', async () => {
    const first = (await exchange(await codeFor())).body;
    service.desktop.failNextTokenAnswers(1);
    assert.equal((await refresh(first.refreshToken, 'r1')).status, 500);
    const retried = await refresh(first.refreshToken, 'r1');
    assert.equal(retried.status, 200);
    const requests = service.desktop.tokenRequests.slice(-2);
    assert.deepEqual(requests.map((r) => r.status), [500, 200]);
    assert.equal(retried.body.accessToken, requests[1].answered?.accessToken);
  });

  it('deletes the account only with its e-mail address as confirmation', async () => {
    service.store.createUser({ username: 'eve', email: 'eve@example.test', password: 'pw-pw-pw' });
    const login = await fetch(`${service.url}/api/auth/login`, { method: 'POST', body: JSON.stringify({ username: 'eve', password: 'pw-pw-pw' }) });
    const eve = login.headers.get('set-cookie')!.split(';')[0];
    const tokens = (await exchange(await codeFor('s', eve))).body;
    const refused = await call('/api/account', { method: 'DELETE', bearer: tokens.accessToken, body: { confirmation: 'ada@example.test' } });
    assert.deepEqual([refused.status, refused.body.code], [400, 'account_deletion_confirmation_mismatch']);
    const deleted = await call('/api/account', { method: 'DELETE', bearer: tokens.accessToken, body: { confirmation: ' eve@example.test ' } });
    assert.equal(deleted.status, 200);
    assert.equal((await call('/api/auth/session', { bearer: tokens.accessToken })).status, 401);
    assert.equal(service.store.findUserByLogin('eve'), undefined);
  });
});
