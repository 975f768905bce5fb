import { describe, expect, it } from 'vitest';
import {
  desktopCreateDocument,
  desktopImageSyncError,
  desktopReleaseUnusedImages,
  desktopResolveImageSource,
  desktopStoreLocalImage,
  desktopUpdateDocument,
} from '../../../src/library/offline/store';
import { DESKTOP_IMAGE_UPLOADED_EVENT } from '../../../src/library/images/localImageUrls';
import { DESKTOP_IMAGE_UPLOAD_FAILED_EVENT, uploadLocalImage } from '../../../src/library/images/upload';
import type { ImageRow } from '../../../src/library/offline/rows';
import { syncDesktopNow } from '../../../src/library/sync/engine';
import { documentSeedStatement } from '../accountRows';
import { useSyncWorld } from './syncHarness';

const world = useSyncWorld();

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
const png = (bytes: Uint8Array<ArrayBuffer> | number = PNG) =>
  new Blob([typeof bytes === 'number' ? new Uint8Array(bytes) : bytes], { type: 'image/png' });

const docRow = (id: string) =>
  world.db.raw.prepare('SELECT * FROM offline_documents WHERE account_id = ? AND doc_id = ?').get(world.account, id) as Record<string, unknown>;
const imageRow = (url: string) =>
  world.db.raw
    .prepare('SELECT * FROM offline_images WHERE account_id = ? AND image_id = ?')
    .get(world.account, url.slice('vantrel-local-image://'.length)) as ImageRow | undefined;

function collect(eventName: string): unknown[] {
  const details: unknown[] = [];
  window.addEventListener(eventName, (event) => details.push((event as CustomEvent).detail));
  return details;
}

describe('storing local images', () => {
  it.each([
    ['an empty file', new Blob([], { type: 'image/png' }), 'image_type_unsupported'],
    ['an SVG', new Blob(['<svg/>'], { type: 'image/svg+xml' }), 'image_type_unsupported'],
    ['one byte over 10 MiB', png(10 * 1024 * 1024 + 1), 'image_too_large'],
  ])('refuses %s', async (_name, file, code) => {
    await expect(desktopStoreLocalImage(file)).rejects.toThrow(code);
    expect(world.db.raw.prepare('SELECT COUNT(*) AS n FROM offline_images').get()).toEqual({ n: 0 });
  });

  it('stores exactly 10 MiB and reads it back offline as a data address', async () => {
    const stored = await desktopStoreLocalImage(png(10 * 1024 * 1024));
    expect(stored).toMatchObject({ size: 10 * 1024 * 1024, contentType: 'image/png' });
    expect(stored.key).toBe(stored.url);
    expect(stored.url).toMatch(/^vantrel-local-image:\/\/[0-9a-f-]{36}$/);
    const small = await desktopStoreLocalImage(png());
    expect(await desktopResolveImageSource(small.url)).toBe(`data:image/png;base64,${btoa(String.fromCharCode(...PNG))}`);
    expect(imageRow(small.url)).toMatchObject({ is_local_origin: 1, object_key: null, remote_url: null });
  });

  it('never renders a stored type outside the four image types', async () => {
    const id = '3b7c9a52-3e1f-4a6b-9c2d-1e2f3a4b5c6d';
    world.db.runSync(
      `INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, created_at, is_local_origin)
       VALUES ($1, $2, 'image/svg+xml', 'PHN2Zy8+', 6, '2026-01-01T00:00:00.000Z', 1)`,
      [world.account, id],
    );
    expect(await desktopResolveImageSource(`vantrel-local-image://${id}`)).toBeNull();
    expect(await desktopResolveImageSource('vantrel-local-image://4b7c9a52-3e1f-4a6b-9c2d-1e2f3a4b5c6d')).toBeNull();
  });
});

describe('uploading during the push', () => {
  it('uploads an image once and rewrites a clean and a new document that share it', async () => {
    const image = await desktopStoreLocalImage(png());
    const seed = (id: string, state: string) => {
      const { query, values } = documentSeedStatement(world.account, { id: `${id}-${world.account}`, state, base: state === 'clean' ? 1 : 0, content: `![](${image.url}) and ![](${image.url})` });
      world.db.runSync(query, values);
    };
    seed('clean', 'clean');
    seed('new', 'create');
    const uploaded = collect(DESKTOP_IMAGE_UPLOADED_EVENT);
    const url = await uploadLocalImage(world.account, imageRow(image.url)!);
    expect(url).toMatch(new RegExp(`^${world.service.url}/u/${world.account}/[0-9a-f]{8,64}\\.png$`));
    expect(docRow(`clean-${world.account}`)).toMatchObject({ sync_state: 'update', content: `![](${url}) and ![](${url})` });
    expect(docRow(`new-${world.account}`)).toMatchObject({ sync_state: 'create', content: `![](${url}) and ![](${url})` });
    expect(uploaded).toEqual([{ localURL: image.url, remoteURL: url }]);
    expect(world.pushRequests()).toEqual(['POST /api/images']);
    // Both addresses resolve from the stored row, without the network.
    const dataUrl = await desktopResolveImageSource(image.url);
    expect(dataUrl).toMatch(/^data:image\/png;base64,/);
    expect(await desktopResolveImageSource(url)).toBe(dataUrl);
  });

  it('pushes a document with a pasted image: the service holds the image and the stored text has its hosted address', async () => {
    const image = await desktopStoreLocalImage(png());
    const { document } = await desktopCreateDocument({ title: 'Photo' });
    await desktopUpdateDocument(document.docId, { title: 'Photo', content: `![cat](${image.url})`, expectedRevision: 1 });
    const summary = await syncDesktopNow({ force: true });
    expect(summary).toMatchObject({ state: 'idle', pending: 0 });
    const [key] = world.service.store.imageKeys(world.account);
    const hosted = `${world.service.url}/${key}`;
    expect(world.service.store.library.getDocument(world.account, document.docId)).toMatchObject({ content: `![cat](${hosted})` });
    expect(docRow(document.docId)).toMatchObject({ sync_state: 'clean', content: `![cat](${hosted})` });
  });

  it('blocks the document when the upload is refused, and leaves its row as it was', async () => {
    const image = await desktopStoreLocalImage(png());
    const { document } = await desktopCreateDocument({ title: 'Photo', content: `![](${image.url})` });
    const before = docRow(document.docId);
    world.service.faults.push({ method: 'POST', path: '/api/images', status: 403, code: 'storage_quota_exceeded' });
    const failed = collect(DESKTOP_IMAGE_UPLOAD_FAILED_EVENT);
    const summary = await syncDesktopNow({ force: true });
    expect(summary).toMatchObject({ state: 'error', message: 'storage_quota_exceeded', partial: true });
    expect(docRow(document.docId)).toEqual({ ...before, last_error: 'storage_quota_exceeded' });
    expect(imageRow(image.url)).toMatchObject({ last_error: 'storage_quota_exceeded', remote_url: null });
    expect(await desktopImageSyncError(image.url)).toBe('storage_quota_exceeded');
    expect(failed).toEqual([{ localURL: image.url, code: 'storage_quota_exceeded' }]);
    expect(world.pushRequests()).toEqual(['POST /api/images']);
  });

  it('blocks a document that refers to an image without a row', async () => {
    const missing = 'vantrel-local-image://5b7c9a52-3e1f-4a6b-9c2d-1e2f3a4b5c6d';
    const { document } = await desktopCreateDocument({ title: 'Broken', content: `<img src="${missing}">` });
    expect(await syncDesktopNow({ force: true })).toMatchObject({ state: 'error', message: 'local_image_missing' });
    expect(docRow(document.docId)).toMatchObject({ sync_state: 'create', last_error: 'local_image_missing' });
    expect(world.pushRequests()).toEqual([]);
  });
});

describe('releasing unused local images', () => {
  const storeAged = async (minutes: number) => {
    const image = await desktopStoreLocalImage(png());
    const createdAt = new Date(Date.now() - minutes * 60_000).toISOString();
    world.db.runSync('UPDATE offline_images SET created_at = $1 WHERE image_id = $2', [createdAt, image.url.slice(22)]);
    return image.url;
  };

  it('deletes only old images that no document refers to', async () => {
    const recent = await storeAged(5);
    const old = await storeAged(11);
    const referenced = await storeAged(11);
    await desktopCreateDocument({ title: 'Keeps one', content: `![](${referenced})` });
    expect(await desktopReleaseUnusedImages([recent, old, referenced, old, 'https://example.com/x.png'])).toEqual({ deleted: 1 });
    expect(imageRow(recent)).toBeDefined();
    expect(imageRow(old)).toBeUndefined();
    expect(imageRow(referenced)).toBeDefined();
  });
});
