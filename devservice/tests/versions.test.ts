import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { inflateSync } from 'node:zlib';
import { startDevService, type DevService } from '../src/server.js';

let service: DevService;
let cookie: string;

async function call(path: string, init: RequestInit = {}) {
  const response = await fetch(service.url + path, { ...init, headers: { 'Content-Type': 'application/json', Cookie: cookie } });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null };
}
const post = (path: string, body: unknown) => call(path, { method: 'POST', body: JSON.stringify(body) });
const put = (path: string, body: unknown) => call(path, { method: 'PUT', body: JSON.stringify(body) });

before(async () => {
  service = await startDevService();
  service.store.createUser({ username: 'ada', email: 'ada@example.test', password: 'correct horse' });
  const login = await fetch(service.url + '/api/auth/login', { method: 'POST', body: JSON.stringify({ username: 'ada', password: 'correct horse' }) });
  cookie = login.headers.get('set-cookie')!.split(';')[0];
});
after(() => service.close());

describe('document versions', () => {
  it('keeps one version per accepted save, lists them newest first and restores one as a new revision', async () => {
    const created = (await post('/api/documents', { title: 'Notes', content: 'one' })).body.document;
    const path = `/api/documents/${encodeURIComponent(created.docId)}`;
    await put(path, { title: 'Notes', content: 'two', expectedRevision: 1 });
    await put(path, { title: 'Notes v3', content: 'three', expectedRevision: 2, forceVersion: true });
    assert.equal((await put(path, { content: 'stale', expectedRevision: 2 })).status, 409);

    const listed = (await call(`${path}/versions`)).body.versions;
    assert.deepEqual(listed.map((v: { revision: number; source: string }) => [v.revision, v.source]), [[3, 'web'], [2, 'web']]);
    assert.equal(listed[0].title, 'Notes v3');
    assert.equal('content' in listed[0], false);
    assert.equal((await call(`${path}/versions/2`)).body.version.content, 'two');

    const stale = await post(`${path}/versions/2/restore`, { expectedRevision: 2 });
    assert.deepEqual([stale.status, stale.body.code], [409, 'document_revision_conflict']);
    assert.equal((await call(path)).body.document.content, 'three');

    const restored = (await post(`${path}/versions/2/restore`, { expectedRevision: 3 })).body.document;
    assert.deepEqual([restored.revision, restored.title, restored.content], [4, 'Notes', 'two']);
    const newest = (await call(`${path}/versions`)).body.versions[0];
    assert.deepEqual([newest.revision, newest.source], [4, 'restore']);
  });

  it('answers 400 for a malformed revision and 404 for one that was never kept', async () => {
    const created = (await post('/api/documents', { title: 'x', content: '' })).body.document;
    const path = `/api/documents/${encodeURIComponent(created.docId)}/versions`;
    assert.equal((await call(`${path}/0`)).status, 400);
    assert.equal((await call(`${path}/1.5`)).status, 400);
    assert.deepEqual([(await call(`${path}/9`)).status, (await call(`${path}/9`)).body.code], [404, 'version_not_found']);
  });
});

describe('cover generation', () => {
  it('answers a PNG of the asked ratio', async () => {
    const { status, body } = await post('/api/wechat/cover/generate', { prompt: 'a calm sea', ratio: '2.35:1' });
    assert.equal(status, 200);
    assert.equal(body.cover.mimeType, 'image/png');
    const png = Buffer.from(body.cover.base64, 'base64');
    assert.equal(png.subarray(1, 4).toString('ascii'), 'PNG');
    const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
    assert.deepEqual([width, height], [200, 85]);
    // The pixel data inflates to the size the header promises.
    const idatLength = png.readUInt32BE(33);
    assert.equal(inflateSync(png.subarray(41, 41 + idatLength)).length, height * (1 + width * 3));
  });

  it('refuses a blank prompt', async () => {
    const { status, body } = await post('/api/wechat/cover/generate', { prompt: '   ', ratio: '1:1' });
    assert.deepEqual([status, body.code], [400, 'cover_prompt_required']);
  });
});
