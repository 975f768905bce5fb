import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startDevService, type DevService } from '../src/server.js';

let service: DevService;
let cookie: string;
let owner: string;

before(async () => {
  service = await startDevService();
  const user = service.store.createUser({ username: 'grace', email: 'grace@example.test', password: 'correct horse' });
  owner = user.id;
  cookie = `vantrel_session=${service.store.createSession(user.id)}`;
});
after(() => service.close());

const call = (method: string, path: string, body?: unknown, headers: Record<string, string> = {}) =>
  fetch(service.url + path, { method, headers: { Cookie: cookie, 'Content-Type': 'application/json', ...headers }, body: body === undefined ? undefined : JSON.stringify(body) });

describe('documents list', () => {
  it('answers every live document in one unpaged list', async () => {
    for (let index = 0; index < 120; index++) await call('POST', '/api/documents', { docId: `list-${index}`, title: `D${index}` });
    const answer = (await (await call('GET', '/api/documents')).json()) as { documents: unknown[]; nextCursor?: unknown };
    assert.equal(answer.documents.length, 120);
    assert.equal(answer.nextCursor, undefined);
  });
});

describe('image retention and release', () => {
  it('answers HEAD for an own image, names the missing keys and checks the import owner', async () => {
    const kept = `u/${owner}/${'1'.repeat(32)}.png`;
    const gone = `u/${owner}/${'2'.repeat(32)}.png`;
    service.store.putImage({ key: kept, owner, content_type: 'image/png', bytes: Buffer.from([1, 2, 3]) });
    const head = await call('HEAD', `/images/${kept}`);
    assert.deepEqual([head.status, head.headers.get('content-length'), await head.text()], [200, '3', '']);
    assert.equal((await call('HEAD', `/images/${gone}`)).status, 404);

    const retained = await call('POST', '/api/storage/retain-import-images', { keys: [kept, gone] }, { 'X-Vantrel-Import-Owner': owner });
    assert.deepEqual(await retained.json(), { missingKeys: [gone], unrecordedKeys: [] });
    const other = await call('POST', '/api/storage/release-images', { keys: [kept] }, { 'X-Vantrel-Import-Owner': 'someone-else' });
    assert.deepEqual([other.status, ((await other.json()) as { code: string }).code], [409, 'import_account_changed']);
    assert.ok(service.store.getImage(kept));
    const released = await call('POST', '/api/storage/release-images', { keys: [kept] }, { 'X-Vantrel-Import-Owner': owner });
    assert.deepEqual(await released.json(), { queued: 1 });
    assert.equal((await call('POST', '/api/storage/retain-import-images', { keys: 'nope' })).status, 400);
  });
});

describe('import owner on writes', () => {
  it('refuses a folder, document or image written for another account, and writes nothing', async () => {
    const foreign = { 'X-Vantrel-Import-Owner': 'someone-else' };
    const png = (headers: Record<string, string>) =>
      fetch(service.url + '/api/images', { method: 'POST', headers: { Cookie: cookie, 'Content-Type': 'image/png', ...headers }, body: Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex') });
    const before = { documents: service.store.listDocuments(owner).length, folders: service.store.listFolders(owner).length };
    const refused = [
      await call('POST', '/api/folders', { name: 'Imported' }, foreign),
      await call('POST', '/api/documents', { title: 'x', content: 'y' }, foreign),
      await png(foreign),
    ];
    for (const answer of refused) assert.deepEqual([answer.status, ((await answer.json()) as { code: string }).code], [409, 'import_account_changed']);
    assert.deepEqual({ documents: service.store.listDocuments(owner).length, folders: service.store.listFolders(owner).length }, before);
    const own = { 'X-Vantrel-Import-Owner': owner };
    assert.equal((await call('POST', '/api/folders', { name: 'Imported' }, own)).status, 201);
    assert.equal((await call('POST', '/api/documents', { title: 'x', content: 'y' }, own)).status, 201);
  });

  it('keeps a released image that a document refers to', async () => {
    const used = `u/${owner}/${'3'.repeat(32)}.png`;
    service.store.putImage({ key: used, owner, content_type: 'image/png', bytes: Buffer.from([1]) });
    await call('POST', '/api/documents', { title: 'with image', content: `![p](${service.url}/${used})` });
    const released = await call('POST', '/api/storage/release-images', { keys: [used] }, { 'X-Vantrel-Import-Owner': owner });
    assert.deepEqual(await released.json(), { queued: 0 });
    assert.ok(service.store.getImage(used));
  });
});
