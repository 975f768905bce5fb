import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  desktopCacheRemoteImage,
  desktopClearRemoteImageCache,
  desktopCreateDocument,
  desktopImageCacheSummary,
  desktopResolveImageSource,
  desktopStoreLocalImage,
} from '../../../src/library/offline/store';
import { cleanupCachedImages, runImageMaintenance } from '../../../src/library/images/maintenance';
import { checkImageRetention, settleImageBookkeeping } from '../../../src/library/images/retention';
import { syncDesktopNow } from '../../../src/library/sync/engine';
import { documentSeedStatement, type SeedDocument } from '../accountRows';
import { useSyncWorld } from './syncHarness';

const world = useSyncWorld();
const MiB = 1024 * 1024;

const seedDoc = (doc: SeedDocument) => {
  const { query, values } = documentSeedStatement(world.account, doc);
  world.db.runSync(query, values);
};
const docRow = (id: string) =>
  world.db.raw.prepare('SELECT * FROM offline_documents WHERE account_id = ? AND doc_id = ?').get(world.account, id) as Record<string, unknown>;
const imageRows = () =>
  world.db.raw.prepare('SELECT image_id, object_key, content_type, byte_size, is_local_origin FROM offline_images WHERE account_id = ? ORDER BY created_at').all(world.account) as Array<Record<string, unknown>>;
let hashes = 0;
/** An image on the service under a fresh key; answers its hosted address. */
const hosted = (bytes: number | Buffer = 16, { extension = 'png', type = 'image/png' } = {}) => {
  const key = `u/${world.account}/${(++hashes).toString(16).padStart(32, '0')}.${extension}`;
  world.service.store.putImage({ key, owner: world.account, content_type: type, bytes: typeof bytes === 'number' ? Buffer.alloc(bytes, 7) : bytes });
  return { key, url: `${world.service.url}/${key}` };
};
const seedCached = (key: string, byteSize: number, createdAt = new Date().toISOString()) =>
  world.db.runSync(
    `INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, object_key, remote_url, created_at, is_local_origin)
     VALUES ($1, $2, 'image/png', 'AA==', $3, $4, NULL, $5, 0)`,
    [world.account, crypto.randomUUID(), byteSize, key, createdAt],
  );

afterEach(() => {
  vi.useRealTimers();
  world.service.endlessPaths.clear();
});

describe('caching hosted images', () => {
  it('keeps an image answered without a usable type under the type its "jpg" key names, and shows it offline', async () => {
    const image = hosted(Buffer.from([0xff, 0xd8, 0xff, 1, 2]), { extension: 'jpg', type: 'application/octet-stream' });
    const local = await desktopCacheRemoteImage(image.url);
    expect(local).toMatch(/^vantrel-local-image:\/\//);
    expect(imageRows()).toEqual([expect.objectContaining({ object_key: image.key, content_type: 'image/jpeg', byte_size: 5, is_local_origin: 0 })]);
    // Stored as base64 text, whichever way the bytes travelled to the database.
    expect(world.db.raw.prepare('SELECT typeof(base64_data) AS type, base64_data AS data FROM offline_images').get()).toEqual({ type: 'text', data: '/9j/AQI=' });
    world.service.store.releaseImages(world.account, [image.key]);
    expect(await desktopResolveImageSource(image.url)).toBe('data:image/jpeg;base64,/9j/AQI=');
    expect(await desktopCacheRemoteImage(image.url)).toBe(local);
  });

  it('refuses an image that would pass the bound, then at once until the cache is cleared', async () => {
    seedCached(`u/${world.account}/${'f'.repeat(32)}.png`, Math.round(511.9 * MiB));
    const image = hosted(200 * 1000);
    await expect(desktopCacheRemoteImage(image.url)).rejects.toThrow('image_cache_full');
    world.service.requests.length = 0;
    await expect(desktopCacheRemoteImage(image.url)).rejects.toThrow('image_cache_full');
    expect(world.requests()).toEqual([]);
    expect(await desktopClearRemoteImageCache()).toMatchObject({ remoteCacheBytes: 0 });
    await expect(desktopCacheRemoteImage(image.url)).resolves.toMatch(/^vantrel-local-image:/);
  });

  it('stops reading an answer without length and without end after 10 MiB', async () => {
    const key = `u/${world.account}/${'e'.repeat(32)}.png`;
    world.service.endlessPaths.add(`/images/${key}`);
    const before = process.memoryUsage().arrayBuffers;
    await expect(desktopCacheRemoteImage(`${world.service.url}/${key}`)).rejects.toThrow('image_too_large');
    expect(process.memoryUsage().arrayBuffers - before).toBeLessThan(64 * MiB);
    expect(imageRows()).toEqual([]);
  });

  it("holds the shell's read to 10 MiB too and reports the shell's refusal as too large", async () => {
    const image = hosted(64);
    const shellHttp = window.__VANTREL_HTTP__!;
    const bounds: unknown[] = [];
    window.__VANTREL_HTTP__ = {
      // What the shell's plug-in answers once the body passes the request's bound.
      fetch: async (_input, init) => {
        const bound = (init as { maxBodyBytes?: number } | undefined)?.maxBodyBytes;
        bounds.push(bound);
        throw `http_response_too_large: the response body is larger than ${bound} bytes`;
      },
    };
    try {
      await expect(desktopCacheRemoteImage(image.url)).rejects.toThrow('image_too_large');
    } finally {
      window.__VANTREL_HTTP__ = shellHttp;
    }
    expect(bounds).toEqual([10 * MiB]);
    expect(imageRows()).toEqual([]);
  });

  it('clears what only clean documents use, keeps what a pending one needs, and stops filling afterwards', async () => {
    const pending = hosted();
    const clean = hosted();
    seedDoc({ id: 'pending', state: 'update', content: `![](${pending.url})` });
    seedDoc({ id: 'clean', state: 'clean', content: `![](${clean.url})` });
    await runImageMaintenance(world.account);
    expect(imageRows().map((row) => row.object_key).sort()).toEqual([pending.key, clean.key].sort());
    const summary = await desktopClearRemoteImageCache();
    expect(imageRows().map((row) => row.object_key)).toEqual([pending.key]);
    expect(summary).toMatchObject({ remoteCacheBytes: 16, pendingLocalBytes: 0, remoteCacheLimitBytes: 536870912, maintenanceIssue: null });
    await runImageMaintenance(world.account);
    expect(imageRows()).toHaveLength(1);
  });
});

describe('retention and reclaiming own images', () => {
  it('uploads a vanished image again from its local copy and sends every live document that uses it again', async () => {
    const stored = await desktopStoreLocalImage(new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 9])], { type: 'image/png' }));
    const { document } = await desktopCreateDocument({ title: 'A', content: `![](${stored.url})` });
    await syncDesktopNow({ force: true });
    const [image] = imageRows();
    const key = String(image.object_key);
    seedDoc({ id: 'other', state: 'clean', content: `![](${world.service.url}/${key})` });
    seedDoc({ id: 'binned', state: 'trash', content: `![](${world.service.url}/${key})` });
    world.db.runSync(`UPDATE offline_documents SET sync_state = 'update' WHERE doc_id = $1`, [document.docId]);
    // The service lost the image although a document still uses it.
    world.service.store.db.prepare('DELETE FROM images WHERE key = ?').run(key);

    expect(await checkImageRetention(world.account)).toEqual(new Map());
    expect(world.service.store.getImage(key)).toBeDefined();
    expect(docRow('other')).toMatchObject({ sync_state: 'update', change_seq: 6 });
    expect(docRow('binned')).toMatchObject({ sync_state: 'trash', change_seq: 5 });
  });

  it('blocks the documents of a key with neither a row nor a replacement', async () => {
    const key = `u/${world.account}/${'a'.repeat(32)}.png`;
    seedDoc({ id: 'd', state: 'update', content: `![](${world.service.url}/${key})` });
    expect(await checkImageRetention(world.account)).toEqual(new Map([[key, 'local_image_missing']]));
    world.service.faults.push({ method: 'POST', path: '/api/storage/retain-import-images', status: 429, code: 'too_many_requests', times: 1 });
    expect(await checkImageRetention(world.account)).toEqual(new Map([[key, 'too_many_requests']]));
  });

  it('makes an own image reclaimable once its document is pushed and clean, and deletes and releases it 10 minutes after its last reference', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const stored = await desktopStoreLocalImage(new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 7])], { type: 'image/png' }));
    const { document } = await desktopCreateDocument({ title: 'A', content: `![](${stored.url})` });
    await syncDesktopNow({ force: true });
    await settleImageBookkeeping(world.account);
    const [image] = imageRows();
    expect(image).toMatchObject({ is_local_origin: 0 });
    world.db.runSync('DELETE FROM offline_documents WHERE doc_id = $1', [document.docId]);
    world.service.store.db.prepare('DELETE FROM documents WHERE doc_id = ?').run(document.docId);
    await cleanupCachedImages(world.account);
    expect(imageRows()).toHaveLength(1);
    vi.setSystemTime(Date.now() + 10 * 60 * 1000 + 1);
    await cleanupCachedImages(world.account);
    expect(imageRows()).toEqual([]);
    expect(world.service.store.getImage(String(image.object_key))).toBeUndefined();
  });
});

describe('maintenance', () => {
  it('waits longer after each failure and skips runs before the next try', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    world.service.faults.push({ method: 'POST', path: '/api/storage/release-images', status: 503, code: 'server_error' });
    const readState = () => {
      const row = world.db.raw.prepare(`SELECT value FROM offline_meta WHERE account_id = ? AND key = 'image-maintenance-state'`).get(world.account) as { value: string } | undefined;
      return row && JSON.parse(row.value);
    };
    for (let run = 1; run <= 3; run++) {
      seedCached(`u/${world.account}/${run.toString(16).padStart(32, 'c')}.png`, 10, new Date(Date.now() - 11 * 60 * 1000).toISOString());
      await runImageMaintenance(world.account);
      expect(readState()).toMatchObject({ attempts: run, stages: ['cleanup'], errors: { cleanup: 'server_error' } });
      if (run < 3) vi.setSystemTime(Date.parse(readState().nextRetryAt));
    }
    const state = readState();
    expect(Date.parse(state.nextRetryAt) - Date.parse(state.lastFailedAt)).toBe(2 * 60 * 1000);
    expect((await desktopImageCacheSummary()).maintenanceIssue).toEqual({ attempts: 3, stages: ['cleanup'], nextRetryAt: state.nextRetryAt });
    world.service.requests.length = 0;
    vi.setSystemTime(Date.parse(state.nextRetryAt) - 1);
    await runImageMaintenance(world.account);
    expect(world.requests()).toEqual([]);
  });
});
