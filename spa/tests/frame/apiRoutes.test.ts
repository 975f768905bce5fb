import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as api from '../../src/frame/api';
import { installFakeDesktop } from './fakeDesktop';

const store = vi.hoisted(() => ({
  desktopListDocuments: vi.fn(async () => ({ documents: [] })),
  desktopCreateDocument: vi.fn(),
  desktopCreateFolder: vi.fn(),
  desktopTrashDocument: vi.fn(async () => ({ success: true })),
  desktopListLocalTrashedDocuments: vi.fn(async () => ({ documents: [] })),
  desktopResolveImageSource: vi.fn(),
  desktopStoreLocalImage: vi.fn(),
  desktopPrepareDocumentForRemoteMutation: vi.fn(),
  desktopAcceptDocumentShare: vi.fn(),
  isDesktopLocalModeSelected: vi.fn(() => false),
}));
vi.mock('../../src/library/offline/store', () => store);

let fetchCalls: Array<{ path: string; init: RequestInit }>;
let nextResponse: () => Response;

beforeEach(() => {
  fetchCalls = [];
  nextResponse = () => new Response('{}');
  vi.stubGlobal('fetch', async (path: string, init: RequestInit = {}) => {
    fetchCalls.push({ path, init });
    return nextResponse();
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.clearAllMocks();
});

describe('browser routes', () => {
  it.each([
    ['listDocuments', () => api.listDocuments(), 'GET', '/api/documents', undefined],
    ['createDocument with owner', () => api.createDocument({ title: 'T' }, 'acct'), 'POST', '/api/documents', { title: 'T' }],
    ['trashDocument', () => api.trashDocument({ docId: 'a/b' }), 'DELETE', '/api/documents/a%2Fb', undefined],
    ['permanentlyDeleteDocument', () => api.permanentlyDeleteDocument('d', 'DELETE'), 'DELETE', '/api/documents/d/permanent', { confirmation: 'DELETE' }],
    ['searchDocuments', () => api.searchDocuments('a b'), 'GET', '/api/documents/search?q=a+b&limit=20', undefined],
    ['deleteFolder', () => api.deleteFolder({ folderId: 'f' }), 'DELETE', '/api/folders/f?cascade=1', undefined],
    ['moveFolder', () => api.moveFolder({ folderId: 'f', parentFolderId: null }), 'PUT', '/api/folders/f/parent', { parentFolderId: null }],
    ['deleteTreeItems', () => api.deleteTreeItems({ items: [{ kind: 'doc', id: 'd' }] }), 'POST', '/api/tree/delete', { items: [{ kind: 'doc', id: 'd' }], cascade: true }],
    ['getUnreadAnnouncements', () => api.getUnreadAnnouncements('fr'), 'GET', '/api/announcements/unread?locale=fr', undefined],
    ['listMCPActivity', () => api.listMCPActivity(''), 'GET', '/api/mcp/activity?limit=50', undefined],
    ['deleteConfigSnapshot', () => api.deleteConfigSnapshot('s', 3), 'DELETE', '/api/config-snapshots/s?revision=3', undefined],
  ])('%s', async (_, call, method, path, body) => {
    await call();
    expect(fetchCalls).toHaveLength(1);
    expect(fetchCalls[0].path).toBe(path);
    expect(fetchCalls[0].init.method ?? 'GET').toBe(method);
    expect(fetchCalls[0].init.body === undefined ? undefined : JSON.parse(String(fetchCalls[0].init.body))).toEqual(body);
  });

  it('sends the import owner header only when an owner is given', async () => {
    await api.createFolder({ name: 'n' }, 'acct');
    await api.createFolder({ name: 'n' });
    expect(fetchCalls.map((call) => (call.init.headers as Record<string, string>)['X-Vantrel-Import-Owner'])).toEqual(['acct', undefined]);
  });

  it('answers without a request where the browser has nothing to ask', async () => {
    await expect(api.checkUnsyncedTrashLoss([])).resolves.toEqual({ modified: 0, created: 0 });
    await expect(api.releaseUnusedImages([])).resolves.toEqual({ queued: 0 });
    expect(fetchCalls).toEqual([]);
  });

  it('uploads image bytes with their type and purpose, and refuses other types', async () => {
    nextResponse = () => new Response(JSON.stringify({ image: { key: 'k', url: '/images/k' } }));
    const file = new Blob(['png'], { type: 'image/png' });
    await expect(api.uploadImage(file, { purpose: 'cover' })).resolves.toEqual({ key: 'k', url: '/images/k' });
    expect(fetchCalls[0].init.headers).toMatchObject({ 'Content-Type': 'image/png', 'X-Vantrel-Image-Purpose': 'cover' });
    await expect(api.uploadImage(new Blob(['<svg/>'], { type: 'image/svg+xml' }))).rejects.toMatchObject({ status: 415, code: 'image_type_unsupported' });
    expect(fetchCalls).toHaveLength(1);
  });
});

describe('shell routes', () => {
  let uninstall: () => void;
  beforeEach(() => {
    uninstall = installFakeDesktop().uninstall;
  });
  afterEach(() => uninstall());

  it('answers library operations from the offline store without the network', async () => {
    await api.listDocuments();
    await api.trashDocument('d1');
    expect(store.desktopListDocuments).toHaveBeenCalled();
    expect(store.desktopTrashDocument).toHaveBeenCalledWith('d1', { discardUnsynced: undefined });
    expect(fetchCalls).toEqual([]);
  });

  it('routes the trash to the store only in local mode', async () => {
    await api.listTrashedDocuments();
    // In the shell the service is addressed by its origin, not the page's.
    expect(fetchCalls.map((call) => call.path)).toEqual([`${window.location.origin}/api/documents/trash`]);
    store.isDesktopLocalModeSelected.mockReturnValueOnce(true);
    await api.listTrashedDocuments();
    expect(store.desktopListLocalTrashedDocuments).toHaveBeenCalledTimes(1);
  });

  it('maps the store failures the client names', async () => {
    store.desktopCreateDocument.mockRejectedValueOnce(new Error('import_account_changed'));
    await expect(api.createDocument({}, 'acct')).rejects.toMatchObject({ name: 'ApiError', status: 409, code: 'import_account_changed' });
    store.desktopStoreLocalImage.mockRejectedValueOnce(new Error('image_too_large'));
    await expect(api.uploadImage(new Blob(['x'], { type: 'image/jpeg' }))).rejects.toMatchObject({ status: 413, code: 'image_too_large', message: 'Image is too large' });
    const other = new Error('disk full');
    store.desktopCreateFolder.mockRejectedValueOnce(other);
    await expect(api.createFolder({ name: 'n' })).rejects.toBe(other);
  });

  it('reads a local image by decoding its stored data, never fetching a data: URL', async () => {
    const url = 'vantrel-local-image://0f8fad5b-d9cb-469f-a165-70867728950e';
    store.desktopResolveImageSource.mockResolvedValueOnce('data:image/png;base64,iVBORw==');
    const response = await api.fetchAppResource(url);
    expect(response.headers.get('Content-Type')).toBe('image/png');
    expect([...new Uint8Array(await response.arrayBuffer())]).toEqual([0x89, 0x50, 0x4e, 0x47]);
    store.desktopResolveImageSource.mockResolvedValueOnce(null);
    expect((await api.fetchAppResource(url)).status).toBe(404);
    expect(fetchCalls).toEqual([]);
  });

  it('refuses to change sharing of a document that has not finished syncing', async () => {
    store.desktopPrepareDocumentForRemoteMutation.mockResolvedValueOnce(false);
    await expect(api.createShare('d', { access: 'public' })).rejects.toMatchObject({ status: 409, code: 'desktop_share_sync_required' });
    expect(fetchCalls).toEqual([]);
    store.desktopPrepareDocumentForRemoteMutation.mockResolvedValueOnce(true);
    nextResponse = () => new Response(JSON.stringify({ share: { token: 't' } }));
    await api.createShare('d', { access: 'public' });
    expect(store.desktopAcceptDocumentShare).toHaveBeenCalledWith('d', { token: 't' });
  });
});
