import { QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { registerConflictDraftLink } from '../../src/frame/api/conflictDraftLink';
import { sessionGeneration } from '../../src/frame/api/sessionGeneration';
import { watchSessionAccount } from '../../src/frame/api/watchSessionAccount';
import { beginDeferredTreeRefresh, invalidateTreeDeferrable } from '../../src/frame/query/deferredTreeRefresh';
import { queryRetryDelay } from '../../src/frame/query/queryClient';
import { withCreatedDocument } from '../../src/frame/query/createdDocument';
import { reorderCachedDocuments } from '../../src/frame/query/reorder';
import { sessionQueryOptions } from '../../src/frame/query/session';

afterEach(() => vi.unstubAllGlobals());

const signedIn = (authUserId: string) => ({ user: { authUserId }, revocationVersion: 0 });

describe('query retry back-off', () => {
  it.each([
    [0, 1000],
    [1, 2000],
    [2, 4000],
    [5, 30000],
    [10, 30000],
  ])('retry %i waits %i ms', (attempt, wait) => {
    expect(queryRetryDelay(attempt)).toBe(wait);
  });
});

describe('account guard', () => {
  it('resets every other query when the account changes, and only then', () => {
    const client = new QueryClient();
    client.setQueryData(['session'], signedIn('a'));
    watchSessionAccount(client);
    watchSessionAccount(client);
    client.setQueryData(['documents'], [1]);
    client.setQueryData(['share', 't', 'guest'], { x: 1 });
    const before = sessionGeneration();

    client.setQueryData(['session'], signedIn('a'));
    expect(sessionGeneration()).toBe(before);
    expect(client.getQueryData(['documents'])).toEqual([1]);

    client.setQueryData(['session'], signedIn('b'));
    expect(sessionGeneration()).toBe(before + 1);
    expect(client.getQueryData(['documents'])).toBeUndefined();
    expect(client.getQueryData(['share', 't', 'guest'])).toBeUndefined();
    expect(client.getQueryData(['session'])).toEqual(signedIn('b'));

    client.setQueryData(['documents'], [2]);
    client.removeQueries({ queryKey: ['session'], exact: true });
    expect(sessionGeneration()).toBe(before + 2);
    expect(client.getQueryData(['documents'])).toBeUndefined();
  });
});

describe('sign-out in another tab', () => {
  it("signs this page out when the account's drafts are revoked elsewhere", () => {
    const link = { setOwner: vi.fn(), revocationKey: (account: string) => `revoked:${account}`, clear: vi.fn(), revoke: vi.fn() };
    registerConflictDraftLink(link);
    const client = new QueryClient();
    client.setQueryData(['session'], signedIn('a'));
    watchSessionAccount(client);
    client.setQueryData(['documents'], [1]);
    window.dispatchEvent(new StorageEvent('storage', { key: 'revoked:b', oldValue: null, newValue: '1' }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'revoked:a', oldValue: '1', newValue: '1' }));
    expect(client.getQueryData(['session'])).toEqual(signedIn('a'));
    window.dispatchEvent(new StorageEvent('storage', { key: 'revoked:a', oldValue: '1', newValue: '2' }));
    expect(link.clear).toHaveBeenCalledWith('a');
    expect(client.getQueryData(['session'])).toEqual({ user: null, revocationVersion: 0 });
    expect(client.getQueryData(['documents'])).toBeUndefined();
    expect(link.setOwner).toHaveBeenLastCalledWith(null);
  });
});

describe('session query', () => {
  function stubSessionAnswer(status: number, body: unknown) {
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify(body), { status }));
  }

  it('turns a refused session into a signed-out user and keeps guest previews', async () => {
    const client = new QueryClient();
    client.setQueryData(['session'], { ...signedIn('a'), revocationVersion: 2 });
    const options = sessionQueryOptions(client);
    client.setQueryData(['share', 'p', 'guest'], { document: { isPreview: true } });
    client.setQueryData(['share', 'f', 'guest'], { document: { isPreview: false } });
    client.setQueryData(['share', 's', 'reader'], { document: {} });
    stubSessionAnswer(401, { code: 'unauthorized' });

    const data = await options.queryFn({ signal: new AbortController().signal });
    expect(data).toEqual({ user: null, revocationVersion: 3 });
    expect(client.getQueryData(['share', 'p', 'guest'])).toEqual({ document: { isPreview: true } });
    expect(client.getQueryData(['share', 'f', 'guest'])).toBeUndefined();
    expect(client.getQueryState(['share', 's', 'reader'])).toBeUndefined();
  });

  it('fails on other errors instead of signing out', async () => {
    const client = new QueryClient();
    const options = sessionQueryOptions(client);
    stubSessionAnswer(500, {});
    await expect(options.queryFn({ signal: new AbortController().signal })).rejects.toMatchObject({ status: 500 });
  });
});

describe('deferred tree refresh', () => {
  it('refetches the tree once, after the last of two overlapping operations', () => {
    const client = new QueryClient();
    const invalidate = vi.spyOn(client, 'invalidateQueries');
    const endFirst = beginDeferredTreeRefresh(client);
    const endSecond = beginDeferredTreeRefresh(client);
    invalidateTreeDeferrable(client);
    invalidateTreeDeferrable(client);
    endFirst();
    endFirst();
    expect(invalidate).not.toHaveBeenCalled();
    endSecond();
    expect(invalidate.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([['folders'], ['documents']]);
    endSecond();
    expect(invalidate).toHaveBeenCalledTimes(2);
    invalidateTreeDeferrable(client);
    expect(invalidate).toHaveBeenCalledTimes(4);
  });
});

describe('reorderCachedDocuments', () => {
  it("keeps the folder's slots and fills them in the new order", () => {
    const doc = (docId: string, folderId: string | null) => ({ docId, folderId, title: docId, sortOrder: 9, revision: 1, createdAt: null, updatedAt: null });
    const cached = [doc('x', null), doc('y', 'G'), doc('a', 'F'), doc('z', null), doc('w', 'G'), doc('b', 'F'), doc('v', null), doc('c', 'F')];
    const next = reorderCachedDocuments(cached, 'F', ['c', 'a', 'b', 'missing']);
    expect(next.map((d) => d.docId)).toEqual(['x', 'y', 'c', 'z', 'w', 'a', 'v', 'b']);
    expect([next[2], next[5], next[7]].map((d) => d.sortOrder)).toEqual([0, 1, 2]);
    expect(next[1]).toBe(cached[1]);
  });
});

describe('withCreatedDocument', () => {
  const doc = (docId: string, folderId: string | null, sortOrder: number) => ({ docId, folderId, title: docId, sortOrder, revision: 1, createdAt: null, updatedAt: null });
  const cached = [doc('x', null, 0), doc('y', null, 4), doc('a', 'F', 2), doc('b', 'F', 7), doc('g', 'G', 0)];
  const created = (docId: string, folderId: string | null) => ({
    ...doc(docId, folderId, 0),
    content: '',
    theme: '',
    coverMode: 'default',
    coverRatio: '2.35:1',
    coverImageSource: '',
    coverPrompt: '',
    share: null,
  });

  it.each([
    ['after the root documents', null, ['x', 'y', 'new', 'a', 'b', 'g'], 5],
    ["after its folder's documents", 'F', ['x', 'y', 'a', 'b', 'new', 'g'], 8],
    ['at the end for a folder not in the list', 'H', ['x', 'y', 'a', 'b', 'g', 'new'], 0],
  ])('puts a new document %s, at the next position', (_case, folderId, order, sortOrder) => {
    const next = withCreatedDocument(cached, created('new', folderId))!;
    expect(next.map((entry) => entry.docId)).toEqual(order);
    expect(next.find((entry) => entry.docId === 'new')).toEqual({ ...doc('new', folderId, sortOrder), title: 'new' });
  });

  it('leaves a list that already holds it, or no list, as it is', () => {
    expect(withCreatedDocument(cached, created('a', 'F'))).toBe(cached);
    expect(withCreatedDocument(undefined, created('new', null))).toBeUndefined();
  });
});
