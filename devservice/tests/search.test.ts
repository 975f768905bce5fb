import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startDevService, type DevService } from '../src/server.js';

let service: DevService;
let cookie: string;

before(async () => {
  service = await startDevService();
  const user = service.store.createUser({ username: 'sam', email: 'sam@example.test', password: 'correct horse' });
  cookie = `vantrel_session=${service.store.createSession(user.id)}`;
  const other = service.store.createUser({ username: 'oz', email: 'oz@example.test', password: 'correct horse' });
  service.store.library.createDocument(other.id, 'theirs', { ...FIELDS, title: 'École de Oz', content: 'école' }, null);
});
after(() => service.close());

const FIELDS = { theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' };

async function call(method: string, path: string, body?: unknown, headers: Record<string, string> = { Cookie: cookie }) {
  const response = await fetch(service.url + path, {
    method,
    headers: { ...headers, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

const search = (query: string, limit?: string) =>
  call('GET', `/api/documents/search?${new URLSearchParams({ q: query, ...(limit === undefined ? {} : { limit }) })}`);

describe('document search', () => {
  it('matches titles and bodies case-insensitively beyond ASCII, newest first, with snippets', async () => {
    const body = `${'x'.repeat(100)}École${'y'.repeat(395)}`;
    const create = (docId: string, title: string, content: string) => call('POST', '/api/documents', { docId, title, content });
    await create('doc-a', 'Cours', body);
    await create('doc-b', 'Plans', 'abcd');
    await create('doc-c', 'L’ÉCOLE buissonnière', 'nothing to see');
    await create('doc-d', 'Gone', 'école');
    await call('DELETE', '/api/documents/doc-d');

    const found = await search('  éCOLE ');
    assert.equal(found.status, 200);
    assert.deepEqual(
      found.body.results.map((result: { docId: string; titleMatched: boolean; contentMatched: boolean; snippet: string }) => [
        result.docId,
        result.titleMatched,
        result.contentMatched,
        result.snippet,
      ]),
      [
        ['doc-c', true, false, 'L’ÉCOLE buissonnière'],
        ['doc-a', false, true, `…${'x'.repeat(60)}École${'y'.repeat(100)}…`],
      ],
    );
    assert.deepEqual(Object.keys(found.body.results[0]).sort(), ['contentMatched', 'docId', 'folderId', 'revision', 'snippet', 'title', 'titleMatched', 'updatedAt']);

    // A body of four characters matched at its second: the whole body, no ellipses.
    assert.deepEqual((await search('BC')).body.results.map((result: { snippet: string }) => result.snippet), ['abcd']);
    assert.deepEqual((await search('école', '1')).body.results.map((result: { docId: string }) => result.docId), ['doc-c']);
    assert.deepEqual((await search('   ')).body.results, []);
  });

  it('refuses a bad limit and a caller without a session', async () => {
    for (const limit of ['0', 'ten', '1.5', '']) assert.equal((await search('a', limit)).status, 400, limit);
    assert.equal((await call('GET', '/api/documents/search?q=a', undefined, {})).status, 401);
  });
});
