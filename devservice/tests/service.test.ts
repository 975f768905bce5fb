import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { createServer } from 'node:http';
import { connect, type AddressInfo } from 'node:net';
import { once } from 'node:events';
import { startDevService, type DevService } from '../src/server.js';

let service: DevService;

before(async () => {
  service = await startDevService();
  service.store.createUser({ username: 'ada', email: 'ada@example.test', password: 'correct horse' });
  service.store.createUser({ username: 'bob', email: 'bob@example.test', password: 'battery staple' });
});
after(() => service.close());

async function call(path: string, init: RequestInit & { cookie?: string } = {}) {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (init.cookie) headers.Cookie = init.cookie;
  const response = await fetch(service.url + path, { ...init, headers });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null, setCookie: response.headers.get('set-cookie') };
}

async function signIn(username: string, password: string): Promise<string> {
  const { status, setCookie } = await call('/api/auth/login', { method: 'POST', body: JSON.stringify({ username, password }) });
  assert.equal(status, 200);
  return setCookie!.split(';')[0];
}

describe('sessions', () => {
  it('answers a signed-out session with a null user', async () => {
    assert.deepEqual(await call('/api/auth/session'), { status: 200, body: { user: null }, setCookie: null });
  });

  it('signs in by user name or e-mail, and out again', async () => {
    const cookie = await signIn('ada@example.test', 'correct horse');
    const { body } = await call('/api/auth/session', { cookie });
    assert.equal(body.user.username, 'ada');
    assert.equal(body.user.authUserId, body.user.id);
    await call('/api/auth/logout', { method: 'POST', cookie });
    assert.deepEqual((await call('/api/auth/session', { cookie })).body, { user: null });
  });

  it('refuses a wrong password with the service error shape', async () => {
    const { status, body } = await call('/api/auth/login', { method: 'POST', body: JSON.stringify({ username: 'ada', password: 'nope' }) });
    assert.equal(status, 401);
    assert.deepEqual(body, { error: 'Invalid credentials', code: 'invalid_credentials' });
  });
});

describe('documents', () => {
  it('requires a session', async () => {
    const { status, body } = await call('/api/documents');
    assert.equal(status, 401);
    assert.equal(body.code, 'unauthorized');
  });

  it('writes only at the expected revision', async () => {
    const cookie = await signIn('ada', 'correct horse');
    const created = await call('/api/documents', { method: 'POST', cookie, body: JSON.stringify({ title: 'Draft', content: '# Hi' }) });
    assert.equal(created.status, 201);
    const { docId, revision } = created.body.document;
    const path = `/api/documents/${encodeURIComponent(docId)}`;
    const saved = await call(path, { method: 'PUT', cookie, body: JSON.stringify({ title: 'Draft', content: 'two', expectedRevision: revision }) });
    assert.equal(saved.body.document.revision, revision + 1);
    const stale = await call(path, { method: 'PUT', cookie, body: JSON.stringify({ title: 'Draft', content: 'lost?', expectedRevision: revision }) });
    assert.equal(stale.status, 409);
    assert.equal(stale.body.code, 'document_revision_conflict');
    assert.equal((await call(path, { cookie })).body.document.content, 'two');
  });

  it("keeps each account's documents to itself", async () => {
    const ada = await signIn('ada', 'correct horse');
    const bob = await signIn('bob', 'battery staple');
    const { body } = await call('/api/documents', { method: 'POST', cookie: ada, body: JSON.stringify({ title: 'Private' }) });
    const path = `/api/documents/${body.document.docId}`;
    assert.equal((await call(path, { cookie: bob })).status, 404);
    assert.equal((await call(path, { method: 'DELETE', cookie: bob })).status, 404);
    assert.ok(!(await call('/api/documents', { cookie: bob })).body.documents.some((doc: { title: string }) => doc.title === 'Private'));
  });

  it('moves a document to the trash and back, answering as the desktop store does', async () => {
    const cookie = await signIn('ada', 'correct horse');
    const { body } = await call('/api/documents', { method: 'POST', cookie, body: JSON.stringify({ title: 'Old' }) });
    const path = `/api/documents/${body.document.docId}`;
    const trashed = await call(path, { method: 'DELETE', cookie });
    assert.deepEqual([trashed.status, trashed.body], [200, { success: true }]);
    assert.ok((await call('/api/documents/trash', { cookie })).body.documents.some((doc: { title: string }) => doc.title === 'Old'));
    assert.equal((await call(`${path}/restore`, { method: 'POST', cookie })).body.document.title, 'Old');
  });

  it('deletes a trashed document for good only with its title, or "DELETE" when untitled', async () => {
    const cookie = await signIn('ada', 'correct horse');
    const create = async (title: string) => (await call('/api/documents', { method: 'POST', cookie, body: JSON.stringify({ title }) })).body.document.docId as string;
    const [named, untitled, live, kept] = [await create('Plans'), await create(''), await create('Live'), await create('Kept')];
    for (const docId of [named, untitled, kept]) await call(`/api/documents/${docId}`, { method: 'DELETE', cookie });
    const remove = (docId: string, confirmation: unknown) =>
      call(`/api/documents/${docId}/permanent`, { method: 'DELETE', cookie, body: JSON.stringify({ confirmation }) });

    const trash = (await call('/api/documents/trash', { cookie })).body.documents as { docId: string; trashedAt: string; deletesAt: string }[];
    const entry = trash.find((doc) => doc.docId === named)!;
    assert.equal(Date.parse(entry.deletesAt) - Date.parse(entry.trashedAt), 30 * 24 * 3600 * 1000);

    for (const [docId, wrong] of [[named, 'plans'], [named, 'DELETE'], [untitled, ''], [untitled, undefined], [live, 'Live']] as const) {
      const refused = await remove(docId, wrong);
      assert.equal(refused.status, 400, `${docId} ${wrong}`);
    }
    assert.deepEqual((await remove(named, 'Plans')).body, { success: true });
    assert.deepEqual((await remove(untitled, 'DELETE')).body, { success: true });
    const left = (await call('/api/documents/trash', { cookie })).body.documents.map((doc: { docId: string }) => doc.docId);
    assert.ok(left.includes(kept) && !left.includes(named) && !left.includes(untitled));
    assert.equal((await call(`/api/documents/${live}`, { cookie })).status, 200);
    assert.equal((await remove(named, 'Plans')).status, 404);
  });

  it('answers a malformed path with 400 and keeps serving', async () => {
    const cookie = await signIn('ada', 'correct horse');
    for (const [method, path] of [['GET', '/api/documents/%E0%A4%A'], ['POST', '/api/documents/%/restore'], ['DELETE', '/api/documents/%zz']]) {
      const { status, body } = await call(path, { method, cookie });
      assert.deepEqual([status, body.code], [400, 'bad_request'], path);
    }
    assert.equal((await call('/api/auth/session', { cookie })).status, 200);
  });

  it('refuses a body that is not a JSON object', async () => {
    const cookie = await signIn('ada', 'correct horse');
    const { status, body } = await call('/api/editor/tabs', { method: 'PUT', cookie, body: '[1,2' });
    assert.deepEqual([status, body.code], [400, 'bad_request']);
  });
});

describe('images', () => {
  const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');

  async function upload(cookie: string, body: Buffer, type: string) {
    const response = await fetch(`${service.url}/api/images`, {
      method: 'POST',
      headers: { Cookie: cookie, 'Content-Type': type, 'X-Vantrel-Image-Purpose': 'persistent' },
      body: new Uint8Array(body),
    });
    return { status: response.status, body: await response.json() };
  }

  it('stores an upload under the owner and serves it at its URL until released', async () => {
    const cookie = await signIn('ada', 'correct horse');
    const { status, body } = await upload(cookie, PNG, 'image/png');
    assert.equal(status, 200);
    assert.match(body.image.key, /^u\/[0-9a-f-]+\/[0-9a-f]{32}\.png$/);
    assert.equal(body.image.url, `${service.url}/${body.image.key}`);
    const served = await fetch(body.image.url);
    assert.deepEqual([served.headers.get('content-type'), Buffer.from(await served.arrayBuffer())], ['image/png', PNG]);

    const bob = await signIn('bob', 'battery staple');
    const foreign = await call('/api/storage/release-images', { method: 'POST', cookie: bob, body: JSON.stringify({ keys: [body.image.key] }) });
    assert.deepEqual(foreign.body, { queued: 0 });
    const released = await call('/api/storage/release-images', { method: 'POST', cookie, body: JSON.stringify({ keys: [body.image.key] }) });
    assert.deepEqual(released.body, { queued: 1 });
    assert.equal((await fetch(body.image.url)).status, 404);
  });

  it('refuses other types and oversized images', async () => {
    const cookie = await signIn('ada', 'correct horse');
    assert.deepEqual((await upload(cookie, PNG, 'image/svg+xml')).body.code, 'image_type_unsupported');
    const large = await upload(cookie, Buffer.alloc(20 * 1024 * 1024 + 1), 'image/png');
    assert.deepEqual([large.status, large.body.code], [413, 'image_too_large']);
  });

  it('copies an outside image into the store, and refuses addresses that are not http or https', async () => {
    const outside = createServer((_request, response) => response.writeHead(200, { 'Content-Type': 'image/png' }).end(PNG));
    await new Promise<void>((done) => outside.listen(0, '127.0.0.1', done));
    const { port } = outside.address() as AddressInfo;
    try {
      const cookie = await signIn('ada', 'correct horse');
      const copied = await call('/api/images/fetch', { method: 'POST', cookie, body: JSON.stringify({ url: `http://127.0.0.1:${port}/cat.png` }) });
      assert.equal(copied.status, 200);
      assert.deepEqual(Buffer.from(await (await fetch(copied.body.image.url)).arrayBuffer()), PNG);
      const refused = await call('/api/images/fetch', { method: 'POST', cookie, body: JSON.stringify({ url: 'file:///etc/passwd' }) });
      assert.deepEqual([refused.status, refused.body.code], [400, 'invalid_url']);
    } finally {
      outside.close();
    }
  });
});

describe('an outage on request', () => {
  it('refuses connections while paused and answers with the same data on the same address afterwards', async () => {
    const cookie = await signIn('ada', 'correct horse');
    const url = service.url;
    await service.pause();
    const connecting = connect(Number(new URL(url).port), '127.0.0.1');
    await assert.rejects(once(connecting, 'connect'), { code: 'ECONNREFUSED' });
    await service.resume();
    assert.equal(service.url, url);
    assert.equal((await call('/api/auth/session', { cookie })).body.user.username, 'ada');
  });
});
