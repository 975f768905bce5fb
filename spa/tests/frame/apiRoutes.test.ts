import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as api from '../../src/frame/api';
import { rethrowImportAccountChanged } from '../../src/frame/api/importOwner';
import { DESKTOP_LOCAL_MODE_SELECTED_KEY } from '../../src/library/localMode/localMode';
import { row, useStore } from '../library/harness';
import type { SqliteTestDatabase } from '../library/sqliteDatabase';
import { installFakeDesktop } from './fakeDesktop';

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

// The shell routes run against the real offline store on a real SQLite, so that a store
// function the client names but the store lacks fails here.
describe('shell routes', () => {
  let db: SqliteTestDatabase;
  let uninstall: () => void;
  beforeEach(() => {
    db = useStore();
    uninstall = installFakeDesktop().uninstall;
  });
  afterEach(() => {
    uninstall();
    window.localStorage.removeItem(DESKTOP_LOCAL_MODE_SELECTED_KEY);
  });

  it('answers library operations from the offline store without the network', async () => {
    const { document } = await api.createDocument({ title: 'Kept' });
    expect((await api.getDocument(document.docId)).document.title).toBe('Kept');
    await api.trashDocument({ docId: document.docId, discardUnsynced: true });
    expect(row(db, 'SELECT sync_state FROM offline_documents WHERE doc_id = ?', document.docId)).toEqual({ sync_state: 'trash' });
    expect(fetchCalls).toEqual([]);
  });

  it('routes the trash to the store only in local mode', async () => {
    await api.listTrashedDocuments();
    // In the shell the service is addressed by its origin, not the page's.
    expect(fetchCalls.map((call) => call.path)).toEqual([`${window.location.origin}/api/documents/trash`]);
    window.localStorage.setItem(DESKTOP_LOCAL_MODE_SELECTED_KEY, '1');
    // The locked local library answers from the store, not from the network.
    await expect(api.listTrashedDocuments()).rejects.toThrow('local_mode_locked');
    expect(fetchCalls).toHaveLength(1);
  });

  it('maps the store failures the client names', async () => {
    await expect(api.createDocument({}, 'someone-else')).rejects.toMatchObject({ name: 'ApiError', status: 409, code: 'import_account_changed' });
    const other = new Error('disk full');
    expect(() => rethrowImportAccountChanged(other)).toThrow(other);
  });

  it('keeps a persistent image on this computer and shows it back without the network', async () => {
    const stored = await api.uploadImage(new Blob(['jpeg bytes'], { type: 'image/jpeg' }));
    expect(stored.url).toMatch(/^vantrel-local-image:\/\//);
    const shown = await api.fetchAppResource(stored.url);
    expect([shown.status, shown.headers.get('Content-Type'), await shown.text()]).toEqual([200, 'image/jpeg', 'jpeg bytes']);
    // Just inserted: an editor may still refer to it, so a release keeps it.
    await expect(api.releaseUnusedImages([stored.url])).resolves.toEqual({ queued: 0 });
    expect(row(db, 'SELECT COUNT(*) AS n FROM offline_images')).toEqual({ n: 1 });
    // Above 10 MiB an image is re-encoded first; one whose header declares more pixels than can be decoded safely is refused.
    const oversized = new Uint8Array(10 * 1024 * 1024 + 1);
    oversized.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, 0, 0, 0x1f, 0x40, 0, 0, 0x1b, 0x58]);
    await expect(api.uploadImage(new Blob([oversized], { type: 'image/png' }))).rejects.toMatchObject({
      status: 413,
      code: 'image_too_large',
    });
    expect(fetchCalls).toEqual([]);
  });

  it('refuses to share a document the service does not hold as it is here, without the share request', async () => {
    await expect(api.createShare('d', { access: 'public' })).rejects.toMatchObject({ name: 'ApiError', status: 409, code: 'desktop_share_sync_required' });
    expect(fetchCalls.filter((call) => call.path.includes('/share'))).toEqual([]);
  });

  it('answers a local image the store cannot resolve with 404, without the network', async () => {
    const response = await api.fetchAppResource('vantrel-local-image://0f8fad5b-d9cb-469f-a165-70867728950e');
    expect(response.status).toBe(404);
    expect(fetchCalls).toEqual([]);
  });
});
