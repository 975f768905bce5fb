import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startDevService, type DevService } from '../src/server.js';

let service: DevService;
let cookie: string;
let userId: string;

before(async () => {
  service = await startDevService();
  const user = service.store.createUser({ username: 'ada', email: 'ada@example.test', password: 'correct horse' });
  userId = user.id;
  cookie = `vantrel_session=${service.store.createSession(user.id)}`;
});
after(() => service.close());

async function call(method: string, path: string, body?: unknown) {
  const response = await fetch(service.url + path, {
    method,
    headers: { Cookie: cookie, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null, retryAfter: response.headers.get('retry-after') };
}

describe('documents under client ids', () => {
  it('keeps the id, answers a repeated create with the stored copy, and hides trashed documents', async () => {
    const first = await call('POST', '/api/documents', { docId: 'doc-1', title: 'A', content: 'one' });
    assert.equal(first.status, 201);
    assert.deepEqual([first.body.document.docId, first.body.document.revision], ['doc-1', 1]);
    const again = await call('POST', '/api/documents', { docId: 'doc-1', title: 'A', content: 'two' });
    assert.deepEqual([again.status, again.body.document.content], [200, 'one']);
    assert.equal((await call('DELETE', '/api/documents/doc-1')).status, 200);
    for (const [method, path, body] of [
      ['GET', '/api/documents/doc-1', undefined],
      ['PUT', '/api/documents/doc-1', { content: 'x', expectedRevision: 2 }],
      ['PUT', '/api/documents/doc-1/folder', { folderId: null }],
    ] as const) {
      assert.equal((await call(method, path, body)).status, 404, `${method} ${path}`);
    }
    const restored = await call('POST', '/api/documents/doc-1/restore');
    assert.deepEqual([restored.body.document.revision, restored.body.document.content], [3, 'one']);
    assert.equal((await call('POST', '/api/tree/delete', { items: [{ kind: 'doc', id: 'doc-1', revision: 2 }] })).body.code, 'document_revision_conflict');
  });
});

describe('folders', () => {
  it('refuses moves into a descendant and beyond eight levels', async () => {
    let parent: string | null = null;
    for (let level = 1; level <= 8; level++) {
      assert.equal((await call('POST', '/api/folders', { folderId: `f${level}`, name: `F${level}`, parentFolderId: parent })).status, 201);
      parent = `f${level}`;
    }
    assert.equal((await call('POST', '/api/folders', { folderId: 'f9', name: 'F9', parentFolderId: 'f8' })).body.code, 'too_deep');
    assert.equal((await call('PUT', '/api/folders/f2/parent', { parentFolderId: 'f5' })).body.code, 'invalid_move');
    await call('POST', '/api/folders', { folderId: 'side', name: 'Side', parentFolderId: null });
    await call('POST', '/api/folders', { folderId: 'side-child', name: 'Child', parentFolderId: 'side' });
    assert.equal((await call('PUT', '/api/folders/side/parent', { parentFolderId: 'f7' })).body.code, 'too_deep');
  });

  it('answers an organizer folder of a kind it already has under its own id', async () => {
    await call('POST', '/api/folders', { folderId: 'smart-1', name: 'Smart', parentFolderId: null, organizerKind: 'smart' });
    const second = await call('POST', '/api/folders', { folderId: 'smart-2', name: 'Smart', parentFolderId: null, organizerKind: 'smart' });
    assert.equal(second.body.folder.folderId, 'smart-1');
  });

  it('answers the test controls: named refusals, limits and scripted faults', async () => {
    service.store.library.refuseFolderNamed('Nope', 422, 'folder_name_invalid');
    assert.deepEqual((await call('POST', '/api/folders', { folderId: 'n', name: 'Nope' })).body.code, 'folder_name_invalid');
    service.store.library.limits.folders = 0;
    assert.equal((await call('POST', '/api/folders', { folderId: 'm', name: 'More' })).body.code, 'folder_count_limit_reached');
    delete service.store.library.limits.folders;
    service.faults.push({ method: 'POST', path: '/api/documents', status: 429, code: 'too_many_requests', retryAfter: 7, times: 1 });
    const limited = await call('POST', '/api/documents', { docId: 'limited' });
    assert.deepEqual([limited.status, limited.body.code, limited.retryAfter], [429, 'too_many_requests', '7']);
    assert.equal((await call('POST', '/api/documents', { docId: 'limited' })).status, 201);
    assert.deepEqual(service.requests.at(-1), { method: 'POST', path: '/api/documents' });
  });
});

describe('the tree as the documents panel changes it', () => {
  const seedTree = async (prefix: string) => {
    const folder = async (id: string, parentFolderId: string | null) => call('POST', '/api/folders', { folderId: `${prefix}${id}`, name: id, parentFolderId: parentFolderId && `${prefix}${parentFolderId}` });
    await folder('A', null);
    await folder('B', 'A');
    await folder('C', null);
    for (const [id, folderId] of [['d1', 'A'], ['d2', 'B'], ['d3', 'C'], ['d4', 'C']] as const) {
      await call('POST', '/api/documents', { docId: `${prefix}${id}`, title: id, folderId: `${prefix}${folderId}` });
    }
  };
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  const docsOf = async (): Promise<Map<string, any>> => new Map((await call('GET', '/api/documents')).body.documents.map((doc: { docId: string }) => [doc.docId, doc]));
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  const foldersOf = async (): Promise<Map<string, any>> => new Map((await call('GET', '/api/folders')).body.folders.map((folder: { folderId: string }) => [folder.folderId, folder]));

  it('creates and renames folders with a blank name', async () => {
    const created = await call('POST', '/api/folders', { folderId: 'blank', name: '  ', parentFolderId: null });
    assert.deepEqual([created.status, created.body.folder.name], [201, '']);
    assert.equal((await call('PUT', '/api/folders/blank', { name: ' Named ' })).status, 200);
    assert.equal((await foldersOf()).get('blank').name, 'Named');
    assert.equal((await call('PUT', '/api/folders/blank', { name: '' })).status, 200);
    assert.equal((await foldersOf()).get('blank').name, '');
  });

  it('moves folders and documents together under the store rules, all or nothing', async () => {
    await seedTree('m-');
    const refused = [
      [{ items: [{ kind: 'doc', id: 'm-d3' }, { kind: 'folder', id: 'm-A' }], folderId: 'm-B' }, 'invalid_move'],
      [{ items: [{ kind: 'folder', id: 'm-A' }, { kind: 'doc', id: 'gone' }], folderId: 'm-C' }, 'not_found'],
      [{ items: [{ kind: 'folder', id: 'm-A' }], folderId: 'nowhere' }, 'not_found'],
    ] as const;
    for (const [body, code] of refused) assert.equal((await call('POST', '/api/tree/move', body)).body.code, code, JSON.stringify(body));
    assert.equal((await docsOf()).get('m-d3').folderId, 'm-C');
    const moved = await call('POST', '/api/tree/move', { items: [{ kind: 'folder', id: 'm-A' }, { kind: 'doc', id: 'm-d3', revision: 1 }, { kind: 'doc', id: 'm-d3' }], folderId: 'm-C' });
    assert.equal(moved.status, 200);
    assert.equal((await foldersOf()).get('m-A').parentFolderId, 'm-C');
    assert.equal((await docsOf()).get('m-d3').folderId, 'm-C');
  });

  it('refuses a move beyond eight levels counting the moved subtree', async () => {
    let parent: string | null = null;
    for (let level = 1; level <= 5; level++) {
      await call('POST', '/api/folders', { folderId: `deep${level}`, name: `D${level}`, parentFolderId: parent });
      parent = `deep${level}`;
    }
    for (let level = 1; level <= 4; level++) await call('POST', '/api/folders', { folderId: `m${level}`, name: `M${level}`, parentFolderId: level === 1 ? null : `m${level - 1}` });
    assert.equal((await call('POST', '/api/tree/move', { items: [{ kind: 'folder', id: 'm1' }], folderId: 'deep5' })).body.code, 'too_deep');
    assert.equal((await call('POST', '/api/tree/move', { items: [{ kind: 'folder', id: 'm1' }], folderId: 'deep4' })).status, 200);
  });

  it('reorders only with exactly the folder\'s documents', async () => {
    await seedTree('o-');
    assert.equal((await call('PUT', '/api/documents/o-d3/order', { folderId: 'o-C', docIds: ['o-d3'] })).body.code, 'order_conflict');
    assert.equal((await call('PUT', '/api/documents/o-d3/order', { folderId: 'o-C', docIds: ['o-d4', 'o-d1'] })).body.code, 'order_conflict');
    assert.equal((await call('PUT', '/api/documents/o-d1/order', { folderId: 'o-C', docIds: ['o-d4', 'o-d3'] })).body.code, 'order_conflict');
    assert.equal((await call('PUT', '/api/documents/o-d3/order', { folderId: 'o-C', docIds: ['o-d4', 'o-d3'] })).status, 200);
    const docs = await docsOf();
    assert.deepEqual([docs.get('o-d4').sortOrder, docs.get('o-d3').sortOrder], [0, 1]);
  });

  it('deletes a folder with its subtree, trashing the documents under the folder that stays', async () => {
    await seedTree('x-');
    assert.equal((await call('DELETE', '/api/folders/x-B?cascade=1')).status, 200);
    const trash = (await call('GET', '/api/documents/trash')).body.documents.map((doc: { docId: string }) => doc.docId);
    assert.ok(trash.includes('x-d2'));
    assert.equal(service.store.library.getDocument(userId, 'x-d2')?.folder_id, 'x-A');
    assert.equal((await foldersOf()).has('x-B'), false);
    const mixed = await call('POST', '/api/tree/delete', { items: [{ kind: 'folder', id: 'x-C' }, { kind: 'doc', id: 'x-d1', revision: 1 }], cascade: true });
    assert.equal(mixed.status, 200);
    const left = await docsOf();
    assert.deepEqual(['x-d1', 'x-d3', 'x-d4'].map((id) => left.has(id)), [false, false, false]);
    assert.equal((await foldersOf()).has('x-C'), false);
  });

  it('deletes nothing when one item is refused', async () => {
    await seedTree('r-');
    const refused = await call('POST', '/api/tree/delete', { items: [{ kind: 'folder', id: 'r-C' }, { kind: 'doc', id: 'r-d1', revision: 7 }] });
    assert.equal(refused.body.code, 'document_revision_conflict');
    assert.equal((await foldersOf()).has('r-C'), true);
    assert.equal((await docsOf()).has('r-d3'), true);
  });
});

describe('images', () => {
  it('keys an image by owner and lower-case hash, and serves it back to its owner', async () => {
    const bytes = Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    const upload = await fetch(`${service.url}/api/images`, { method: 'POST', headers: { Cookie: cookie, 'Content-Type': 'image/png' }, body: bytes });
    const { image } = (await upload.json()) as { image: { key: string; url: string } };
    assert.match(image.key, /^u\/[0-9a-f-]+\/[0-9a-f]{8,64}\.png$/);
    assert.equal(image.url, `${service.url}/${image.key}`);
    const served = await fetch(`${service.url}/images/${image.key}`, { headers: { Cookie: cookie } });
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), bytes);
    const refused = await fetch(`${service.url}/api/images`, { method: 'POST', headers: { Cookie: cookie, 'Content-Type': 'image/svg+xml' }, body: '<svg/>' });
    assert.equal(((await refused.json()) as { code: string }).code, 'image_type_unsupported');
  });
});
